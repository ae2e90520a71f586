// The catalogue as a table of text, one line per entry, with the values as
// stored and each data file's state.
#ifndef FOLVA_VIEW_LISTING_H_
#define FOLVA_VIEW_LISTING_H_

#include <cstdint>
#include <string>
#include <vector>

namespace folva {

// One line of the listing, with the values as stored.
struct ListingRow {
  int number = 0;
  std::string name;  // the entry's data name, as decoded
  std::uint32_t start_thousandths = 0;
  std::uint32_t end_thousandths = 0;
  std::uint32_t step_thousandths = 0;
  std::uint64_t lines = 0;
  std::string state;  // the data state's word
};

// The header and one line per row, columns separated by at least two
// spaces, numbers right-aligned and words left-aligned, every line ended
// with `eol`. A column is as wide as its widest value or its usual width,
// whichever is more, so that the columns line up whatever the values.
std::string listing_text(const std::vector<ListingRow>& rows, const char* eol);

}  // namespace folva

#endif  // FOLVA_VIEW_LISTING_H_
