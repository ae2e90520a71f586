// The catalogue as one HTML page: for every entry its facts and a line plot
// of its scan as inline SVG, or the reason it cannot be drawn. The page is
// self-contained (inline styles, no scripts, nothing fetched) and well-formed
// XML, and it is written as a sequence of chunks, so that a catalogue of any
// size never needs the whole page in memory.
#ifndef FOLVA_VIEW_PAGE_H_
#define FOLVA_VIEW_PAGE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "view/plot.h"
#include "view/svg.h"

namespace folva {

// The page's file name, in the working directory.
inline constexpr const char kPageFileName[] = "INDEX.html";

// Where the page's bytes go, in order: `write` is called with each chunk
// and returns false when it could not take it.
struct PageSink {
  bool (*write)(void* context, const char* data, std::size_t size) = nullptr;
  void* context = nullptr;
};

// A page being written: text gathers in `pending` and goes to the sink in
// chunks of about kPageChunkSize bytes. After a failed write, `failed` stays
// set and nothing more is written.
inline constexpr std::size_t kPageChunkSize = std::size_t{1} << 16;
struct PageWriter {
  PageSink sink;
  std::string pending;
  bool failed = false;
};

// One entry as the page shows it.
struct PageEntry {
  int number = 0;
  std::string name;  // the decoded name, as stored (escaped when written)
  std::uint32_t start_thousandths = 0;
  std::uint32_t end_thousandths = 0;
  std::uint32_t step_thousandths = 0;
  double start = 0.0;  // the range the plot's abscissa axis spans
  double end = 0.0;
  std::uint64_t lines = 0;
  const char* state = "";  // the data state's word, as the listing prints it
  std::string message;     // why there is no plot; empty with a plot
  const Decimation* plot = nullptr;
};

// Appends text to the page, handing full chunks to the sink.
void page_put(PageWriter* page, const std::string& text);

// The head of the page and its title: `directory_name` (the working
// directory's last path component) and the number of entries shown out of
// the catalogue's `catalogue_entries`.
void begin_page(PageWriter* page, const std::string& directory_name, std::size_t shown,
                long catalogue_entries);

// One entry's section.
void write_page_entry(PageWriter* page, const PageEntry& entry);

// Closes the page's markup and hands what is left to the sink. Returns false
// when any write failed.
bool end_page(PageWriter* page);

// The page mode: writes INDEX.html in the working directory for the entries
// `numbers` (each 1 to catalogue.entries, in that order; every entry when
// empty), titled with `directory_name`, through the same replacement as the
// tables (a temporary file renamed into place only when complete, so that a
// failure leaves no page and an older INDEX.html as it was). An entry whose
// data cannot be drawn shows its message and does not fail the run. Prints
// "INDEX.html: N entries, M plotted" and kLineEnd to `out` and returns 0,
// or returns 1 after printing why the page could not be written to `errors`.
int write_page(const Catalogue& catalogue, const std::vector<int>& numbers,
               const std::string& directory_name, const Messages& errors, std::FILE* out);

}  // namespace folva

#endif  // FOLVA_VIEW_PAGE_H_
