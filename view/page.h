// The catalogue as one HTML page: an overview (how many entries were
// plotted and which failed, and a grid of thumbnails), then for every
// entry its facts, links and a plot of its scan in a linear and a
// square-root view, or the reason it cannot be drawn. The page is
// self-contained (inline styles, no scripts, nothing fetched) and
// well-formed XML; it is written as a sequence of chunks.
#ifndef FOLVA_VIEW_PAGE_H_
#define FOLVA_VIEW_PAGE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "convert/table_format.h"
#include "util/messages.h"
#include "view/plot.h"
#include "view/svg.h"

namespace folva {

// The page's file name, in the working directory.
inline constexpr const char kPageFileName[] = "INDEX.html";

// A thumbnail merges this many of a plot's columns into one: 125 columns.
inline constexpr std::size_t kThumbnailMerge = 8;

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

// One of an entry's tables: its file name, as table_file_name gives it, and
// whether it was there as the page was written (then it is linked).
struct PageTable {
  std::string name;
  bool exists = false;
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
  const char* state = "";         // the data state's word, as the listing prints it
  std::string message;            // why there is no plot; empty when it did not fail
  std::vector<PageTable> tables;  // its tables, in the order of the formats
};

// A file name as a relative link: "./" (so that no name reads as a scheme
// or a host) and the name with every byte other than letters, digits and
// "-._~/" percent-encoded.
std::string relative_link(const std::string& name);

// The head of the page up to its overview: the title with
// `directory_name` (the working directory's last path component) and the
// number of entries shown out of the catalogue's `catalogue_entries`, the
// counts of entries plotted (those with `drawn` set), failed (those with a
// message, each a link to its section) and without lines.
std::string page_head(const std::string& directory_name, const std::vector<PageEntry>& entries,
                      const std::vector<char>& drawn, long catalogue_entries);

// One tile of the overview's grid: a link to the entry's section with its
// thumbnail (the plot merged to 125 columns), or its state when it has no
// plot, and its number and name. `plot` is null for an entry without one.
std::string page_thumbnail(const PageEntry& entry, const Decimation* plot);

// The part of the page between the thumbnails and the sections.
std::string page_middle();

// One entry's section: its facts, a link back to the overview and one to
// each of its tables that exists, and its plot in both scales, the linear one
// shown (and printed) until the reader picks the other. Depends on its
// arguments alone, so that sections can be made on any thread.
std::string page_section(const PageEntry& entry, const Decimation* plot);

// The end of the page's markup.
std::string page_tail();

// Appends text to the page, handing full chunks to the sink.
void page_put(PageWriter* page, const std::string& text);

// Hands what is left to the sink. Returns false when any write failed.
bool page_flush(PageWriter* page);

// Makes entry i's plot into *plot, or, when it can no longer be drawn (its
// data file changed since it was first read), updates *entry's state and
// message and returns false.
using PageDraw = std::function<bool(std::size_t i, PageEntry* entry, Decimation* plot)>;

// The whole page of `entries` to `page`: drawn[i] says that entry i has a
// plot, which `draw` makes when its thumbnail and again when its section is
// written, so that only the plots being drawn are held at once, whatever
// the number of entries. Thumbnails and sections are made on the workers
// where there are entries enough, and written in order. Returns false when
// a write failed.
bool write_drawn_page(PageWriter* page, const std::string& directory_name, long catalogue_entries,
                      const std::vector<PageEntry>& entries, const std::vector<char>& drawn,
                      const PageDraw& draw);

// The whole page of `entries` and their plots (plots[i] drawn for
// entries[i] when it is not null) to `page`. Returns false when a write
// failed.
bool write_page_text(PageWriter* page, const std::string& directory_name, long catalogue_entries,
                     const std::vector<PageEntry>& entries,
                     const std::vector<const Decimation*>& plots);

// The page mode: writes INDEX.html in the working directory for the entries
// `numbers` (each 1 to catalogue.entries, in that order; every entry when
// empty), naming each entry's tables in `formats` (the classic alone when
// --format is not given), titled with `directory_name`, through the same replacement as the
// tables (a temporary file renamed into place only when complete, so that a
// failure leaves no page and an older INDEX.html as it was). An entry whose
// data cannot be drawn shows its message and does not fail the run. Prints
// "INDEX.html: N entries, M plotted" and kLineEnd to `out` and returns 0,
// or returns 1 after printing why the page could not be written to `errors`.
int write_page(const Catalogue& catalogue, const std::vector<int>& numbers,
               const std::vector<TableFormat>& formats, const std::string& directory_name,
               const Messages& errors, std::FILE* out);

}  // namespace folva

#endif  // FOLVA_VIEW_PAGE_H_
