#include "app/modes/list.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "app/modes/named.h"
#include "catalogue/index_format.h"
#include "convert/abscissa.h"
#include "convert/entry_check.h"
#include "platform/platform.h"
#include "util/messages.h"
#include "util/text.h"
#include "view/listing.h"

namespace folva {

namespace {

// The listing is written in pieces of about this many bytes.
constexpr std::size_t kListingChunk = std::size_t{1} << 16;

ListingRow row_of(int number, const EntryInfo& info) {
  return {number,
          info.entry.name,
          info.entry.start_thousandths,
          info.entry.end_thousandths,
          info.entry.step_thousandths,
          info.points,
          data_state_word(info.state)};
}

}  // namespace

int run_list_mode(const CommandLine& line, const CataloguePlace& place) {
  Catalogue catalogue;
  catalogue.place = place;
  std::vector<int> numbers;
  const int status = read_entries_of(line, NamedEntriesOptions{}, &catalogue, &numbers);
  if (status != 0) return status;
  list_catalogue(catalogue, numbers);
  return 0;
}

void list_catalogue(const Catalogue& catalogue, const std::vector<int>& numbers) {
  // The widths come from the stored values alone, so the rows, which look
  // at each data file, are written as they are made: the memory is the
  // catalogue's, whatever the number of rows.
  ListingWidths widths = usual_listing_widths();
  for (const int number : numbers) {
    EntryInfo info;
    info.entry = decode_entry(catalogue.records[static_cast<std::size_t>(number - 1)]);
    if (!count_lines(info.entry, &info.points)) info.points = 0;
    widen_listing(row_of(number, info), &widths);
  }
  std::string text;
  append_listing_header(widths, kLineEnd, &text);
  for (const int number : numbers) {
    const EntryInfo info = inspect_entry_in(
        catalogue.place.directory, catalogue.records[static_cast<std::size_t>(number - 1)]);
    append_listing_row(widths, row_of(number, info), kLineEnd, &text);
    if (text.size() >= kListingChunk) {
      std::fwrite(text.data(), 1, text.size(), stdout);
      text.clear();
    }
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}

int show_list(const CommandLine&, const Catalogue& catalogue, const std::vector<int>& numbers,
              unsigned long shown) {
  if (shown > 0) std::fputs(kLineEnd, stdout);
  print_sentence({stdout, kLineEnd}, Sentence::kListedDirectory,
                 {printable_path(catalogue.place.shown)});
  list_catalogue(catalogue, numbers);
  return 0;
}

}  // namespace folva
