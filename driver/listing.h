// The catalogue as a table of text, one line per entry (--list), and the
// pieces of it that other views of the catalogue show the same way.
#ifndef FOLVA_DRIVER_LISTING_H_
#define FOLVA_DRIVER_LISTING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "driver/command_line.h"

namespace folva {

// The decimal text of n * 10^exponent, computed from the integers alone
// (no binary noise): (25, -1) gives "2.5", (-3, -3) "-0.003", (5, 2) "500".
std::string decimal_text(long long n, int exponent);

// A stored count of thousandths with exactly three decimals, computed from
// the integer itself: 10020 gives "10.020", 5 gives "0.005".
std::string thousandths_text(std::uint32_t thousandths);

// A name with every byte outside printable ASCII, and the backslash that
// introduces the escapes, shown as \xHH (two lowercase hex digits), so that
// no name can send control codes to a terminal and every shown name reads
// back to one stored name.
std::string printable_name(const std::string& name);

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

// --list: reads INDEX and prints the listing of the entries that `ranges`
// name (every entry when it is empty) on standard output, looking only at
// each data file's type and size. Returns 0 when INDEX was read, whatever
// the data files' state, 1 when it could not be, and kUsageStatus when a
// range lies beyond the catalogue.
int list_entries(const std::vector<EntryRange>& ranges);

}  // namespace folva

#endif  // FOLVA_DRIVER_LISTING_H_
