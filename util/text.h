// Text helpers: exact decimals from integers, and names made safe to show
// on a terminal or in a page's markup.
#ifndef FOLVA_UTIL_TEXT_H_
#define FOLVA_UTIL_TEXT_H_

#include <cstdint>
#include <string>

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

// A path as the report lines and messages show it. Where the system
// separates directories with '\\' (Windows), every separator is shown as
// that one, unescaped, a '\\' escaped only where "\\xHH" would follow,
// and the letters of UTF-8 beyond ASCII as they are: only what is not
// printable is escaped. Elsewhere printable_name.
std::string printable_path(const std::string& path);

// Text as it may stand in the page's markup: printable_name
// (bytes outside printable ASCII and the backslash as \xHH, so that no
// control byte reaches the page), then <, >, &, " and ' as character
// references.
std::string escape_text(const std::string& text);

}  // namespace folva

#endif  // FOLVA_UTIL_TEXT_H_
