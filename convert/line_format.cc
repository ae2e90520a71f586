// The text line of one abscissa and sample, byte for byte what the C
// library's "%6.2f\t%6.0f" writes in its default state (rounding to nearest
// and the "C" locale's decimal point, which the program never changes),
// computed in integer arithmetic and written a few bytes at a time from
// tables of three-digit groups.
#include "convert/line_format.h"

#include <cstring>

#include "util/coding.h"

namespace folva {
namespace {

constexpr int kMantissaBits = 52;
constexpr int kExponentBias = 1075;  // 1023 plus the 52 fraction bits

// Every number below 1000 in the forms a field is built from, each entry
// four bytes so that it is copied with one move. The fourth byte is the
// decimal point (a TAB after the two decimals); wherever the line goes on
// with something else, the next copy overwrites it.
struct GroupTables {
  // The last group of a field: [0] padded with blanks "  7." " 42." "123.",
  // [1] with zeros after a higher group "007." "042." "123.".
  char low[2][1000][4];
  char high[1000][4];          // blank-padded, and 0 all blank: "   ." "  7." " 42."
  char leading[1000][4];       // "7..." "42.." "123.": the first group, unpadded
  unsigned char length[1000];  // digits in the leading form
  char cents[100][4];          // "07\t" "42\t": the two decimals and the TAB
};

constexpr GroupTables make_group_tables() {
  GroupTables t{};
  for (int v = 0; v < 1000; ++v) {
    const char digits[3] = {static_cast<char>('0' + v / 100), static_cast<char>('0' + v / 10 % 10),
                            static_cast<char>('0' + v % 10)};
    const int length = v >= 100 ? 3 : v >= 10 ? 2 : 1;
    for (int i = 0; i < 3; ++i) {
      t.low[1][v][i] = digits[i];
      t.low[0][v][i] = i < 3 - length ? ' ' : digits[i];
      t.high[v][i] = v == 0 ? ' ' : t.low[0][v][i];
      t.leading[v][i] = i < length ? digits[3 - length + i] : '.';
    }
    t.low[0][v][3] = t.low[1][v][3] = t.high[v][3] = t.leading[v][3] = '.';
    t.length[v] = static_cast<unsigned char>(length);
  }
  for (int v = 0; v < 100; ++v) {
    t.cents[v][0] = static_cast<char>('0' + v / 10);
    t.cents[v][1] = static_cast<char>('0' + v % 10);
    t.cents[v][2] = '\t';
    t.cents[v][3] = '\t';
  }
  return t;
}

constexpr GroupTables kGroups = make_group_tables();

// Writes v >= 1000 with no padding, followed by '.', and returns the end of
// the digits (the address of the point).
char* put_unpadded(char* out, std::uint64_t v) {
  const std::uint64_t high = v / 1000;
  const auto low = static_cast<std::size_t>(v - high * 1000);
  if (high < 1000) {
    std::memcpy(out, kGroups.leading[high], 4);
    out += kGroups.length[high];
  } else {
    out = put_unpadded(out, high);
  }
  std::memcpy(out, kGroups.low[1][low], 4);
  return out + 3;
}

// Writes v right-aligned in at least three columns (printf's "%3"), then
// the decimal point, and returns the end, after the point.
char* put_whole(char* out, std::uint64_t v) {
  if (v < 1000) {
    std::memcpy(out, kGroups.low[0][v], 4);
    return out + 4;
  }
  return put_unpadded(out, v) + 1;
}

// Writes v (below 10^8) right-aligned in at least six columns (printf's
// "%6") and returns the end; the byte after it is overwritten. Up to six
// digits it always writes two groups, the high one blank when it is 0.
char* put_intensity(char* out, std::uint32_t v) {
  if (v >= 1000000) return put_unpadded(out, v);
  const std::uint32_t high = v / 1000;
  const std::uint32_t low = v - high * 1000;
  std::memcpy(out, kGroups.high[high], 4);
  std::memcpy(out + 3, kGroups.low[high != 0][low], 4);
  return out + 6;
}

// The rest of a line after the integer part and the point: the two decimals,
// the TAB, the intensity and CR LF. Returns the end.
inline char* put_rest(char* out, std::uint64_t cents, std::uint16_t sample) {
  std::memcpy(out, kGroups.cents[cents], 4);
  out += 3;
  out = put_intensity(out, line_intensity(sample));
  out[0] = '\r';
  out[1] = '\n';
  return out + 2;
}

}  // namespace

std::uint64_t round_hundredths(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  const int biased = static_cast<int>((bits >> kMantissaBits) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << kMantissaBits) - 1);
  int exponent = 1 - kExponentBias;  // subnormal
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << kMantissaBits;
    exponent = biased - kExponentBias;
  }
  // x * 100 = mantissa * 100 * 2^exponent, and mantissa * 100 < 2^60.
  const std::uint64_t scaled = mantissa * 100;
  if (exponent >= 0) return scaled << exponent;
  const int shift = -exponent;
  // Past 62 bits of shift, scaled is below half a unit: x * 100 rounds to 0.
  if (shift > 62) return 0;
  // Rounds to nearest, a tie to even: adding just under half carries into
  // the whole part exactly when the rest is above half, or is half and the
  // whole part is odd (its lowest bit supplying the missing unit).
  const std::uint64_t below_half = (std::uint64_t{1} << (shift - 1)) - 1;
  return (scaled + below_half + ((scaled >> shift) & 1)) >> shift;
}

char* format_line(char* out, double x, std::uint16_t sample) {
  // "%6.2f": at least three integer columns, the point and two decimals.
  const std::uint64_t hundredths = round_hundredths(x);
  const std::uint64_t whole = hundredths / 100;
  return put_rest(put_whole(out, whole), hundredths - whole * 100, sample);
}

char* format_lines(char* out, double* x, double step, const unsigned char* samples,
                   std::size_t count) {
  // Consecutive abscissas mostly share their integer part, so its text is
  // kept and copied, and made again only when the part changes. The copy
  // is always the whole 16 bytes: the lines still due have room for it.
  std::uint64_t base = 0;  // the integer part times 100
  char whole_text[16] = {' ', ' ', '0', '.'};
  std::size_t whole_size = 4;
  double next = *x;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t hundredths = round_hundredths(next);
    if (hundredths - base >= 100) {  // another integer part
      const std::uint64_t whole = hundredths / 100;
      base = whole * 100;
      whole_size = static_cast<std::size_t>(put_whole(whole_text, whole) - whole_text);
    }
    std::memcpy(out, whole_text, sizeof whole_text);
    out = put_rest(out + whole_size, hundredths - base, decode_fixed16(samples + 2 * i));
    next += step;
  }
  *x = next;
  return out;
}

}  // namespace folva
