/*
 * Prints a table of the chosen entries: read_named_entries fills the catalogue and the numbers,
 * inspect_entry gives the values of each row, and listing_text turns the collected rows into one
 * text. A nonzero status returns before anything is listed.
 */
#include "app/list_mode.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "app/named_entries.h"
#include "convert/entry_check.h"
#include "platform/platform.h"
#include "view/listing.h"

namespace folva {

int list_entries(const std::vector<EntryRange>& ranges) {
  Catalogue catalogue;
  std::vector<int> numbers;
  const int status = read_named_entries(ranges, false, &catalogue, &numbers);
  if (status != 0) return status;
  std::vector<ListingRow> rows;
  rows.reserve(numbers.size());
  for (const int number : numbers) {
    // Entry numbers start at 1 and records at 0, so entry 1 is records[0].
    const EntryInfo info = inspect_entry(catalogue.records[static_cast<std::size_t>(number - 1)]);
    rows.push_back({number, info.entry.name, info.entry.start_thousandths,
                    info.entry.end_thousandths, info.entry.step_thousandths, info.lines,
                    data_state_word(info.state)});
  }
  const std::string text = listing_text(rows, kLineEnd);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace folva
