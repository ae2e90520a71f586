// The catalogue as a table of text, one line per entry, with the values as
// stored and each data file's state.
#ifndef FOLVA_VIEW_LISTING_H_
#define FOLVA_VIEW_LISTING_H_

#include <cstddef>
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

// The widths of the columns before the data state, which has none.
inline constexpr std::size_t kListingColumns = 6;
struct ListingWidths {
  std::size_t columns[kListingColumns];
};

// Each column's usual width (its title padded to the values a typical
// catalogue holds).
ListingWidths usual_listing_widths();

// Widens the columns to the row's values; its data state is not looked at.
void widen_listing(const ListingRow& row, ListingWidths* widths);

// Appends the header, or one row, to `text`: columns separated by at least
// two spaces, numbers right-aligned and words left-aligned, the line ended
// with `eol`. With widths widened by every row shown, the columns line up
// whatever the values, and the rows may be written one at a time.
void append_listing_header(const ListingWidths& widths, const char* eol, std::string* text);
void append_listing_row(const ListingWidths& widths, const ListingRow& row, const char* eol,
                        std::string* text);

// The header and one line per row, each column as wide as its widest value
// or its usual width, whichever is more.
std::string listing_text(const std::vector<ListingRow>& rows, const char* eol);

}  // namespace folva

#endif  // FOLVA_VIEW_LISTING_H_
