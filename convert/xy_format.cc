// The xy, xye and csv lines in integer arithmetic: the abscissa is carried
// as a whole part and thousandths, advanced by the step's two parts with
// one carry, so no division is made per line; digits are copied a few
// bytes at a time from a table of three-digit groups.
#include "convert/xy_format.h"

#include <cstring>

#include "convert/line_format.h"
#include "util/coding.h"

namespace folva {
namespace {

// Every number below 1000, each entry four bytes so that it is copied with
// one move; the bytes past the digits are overwritten by what follows.
struct DigitTables {
  char padded[1000][4];   // "007" "042" "123": a group after a higher one
  char leading[1000][4];  // "7" "42" "123": the first group, unpadded
  unsigned char length[1000];
  // The same ended by a line feed, for the CIF's counts: "7\n" "042\n".
  char padded_line[1000][4];
  char leading_line[1000][4];
  // The last three digits of the thousandths as centidegrees' last two
  // digits, the point and the decimal: [1] after a higher group "00.7"
  // "12.3", [0] when nothing comes before "0.7" "12.3", with their lengths.
  char centi[2][1000][4];
  unsigned char centi_length[2][1000];
  char sigma_whole[4096][4];  // "0" ... "4095": sigma's whole part, unpadded
  unsigned char sigma_whole_length[4096];
  char sixteenths[16][5];  // "" ".0625" ... ".9375": the decimals of k/16
  unsigned char sixteenths_length[16];
};

constexpr DigitTables make_digit_tables() {
  DigitTables t{};
  for (int v = 0; v < 1000; ++v) {
    const char digits[3] = {static_cast<char>('0' + v / 100), static_cast<char>('0' + v / 10 % 10),
                            static_cast<char>('0' + v % 10)};
    const int length = v >= 100 ? 3 : v >= 10 ? 2 : 1;
    for (int i = 0; i < 3; ++i) {
      t.padded[v][i] = digits[i];
      t.leading[v][i] = i < length ? digits[3 - length + i] : '0';
    }
    t.length[v] = static_cast<unsigned char>(length);
    for (int i = 0; i < 4; ++i) {
      t.padded_line[v][i] = i < 3 ? digits[i] : '\n';
      t.leading_line[v][i] = i < length ? digits[3 - length + i] : i == length ? '\n' : '0';
    }
    const char centi[4] = {digits[0], digits[1], '.', digits[2]};
    const int centi_skip = v >= 100 ? 0 : 1;  // "0.7" "9.9" "12.3": one integer digit at least
    for (int i = 0; i < 4; ++i) {
      t.centi[1][v][i] = centi[i];
      t.centi[0][v][i] = i + centi_skip < 4 ? centi[i + centi_skip] : '0';
    }
    t.centi_length[1][v] = 4;
    t.centi_length[0][v] = static_cast<unsigned char>(4 - centi_skip);
  }
  for (int v = 0; v < 4096; ++v) {
    const int length = v >= 1000 ? 4 : v >= 100 ? 3 : v >= 10 ? 2 : 1;
    int rest = v;
    for (int i = length - 1; i >= 0; --i) {
      t.sigma_whole[v][i] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    t.sigma_whole_length[v] = static_cast<unsigned char>(length);
  }
  for (int k = 1; k < 16; ++k) {
    // k/16 = k * 625 / 10000: four decimals, trailing zeros dropped.
    int decimals = k * 625;
    int length = 4;
    while (decimals % 10 == 0) {
      decimals /= 10;
      --length;
    }
    t.sixteenths[k][0] = '.';
    for (int i = length; i >= 1; --i) {
      t.sixteenths[k][i] = static_cast<char>('0' + decimals % 10);
      decimals /= 10;
    }
    t.sixteenths_length[k] = static_cast<unsigned char>(length + 1);
  }
  return t;
}

constexpr DigitTables kDigits = make_digit_tables();

// Writes v (below 10^9) in decimal without padding and returns the end.
inline char* put_number(char* out, std::uint32_t v) {
  if (v < 1000) {
    std::memcpy(out, kDigits.leading[v], 4);
    return out + kDigits.length[v];
  }
  const std::uint32_t high = v / 1000;
  const std::uint32_t low = v - high * 1000;
  out = put_number(out, high);
  std::memcpy(out, kDigits.padded[low], 4);
  return out + 3;
}

// put_number and a line feed, the digits and the line feed in one copy.
inline char* put_count_line(char* out, std::uint32_t v) {
  if (v < 1000) {
    std::memcpy(out, kDigits.leading_line[v], 4);
    return out + kDigits.length[v] + 1;
  }
  const std::uint32_t high = v / 1000;
  const std::uint32_t low = v - high * 1000;
  out = put_number(out, high);
  std::memcpy(out, kDigits.padded_line[low], 4);
  return out + 4;
}

// format_sigma, inlined into the line writers: the whole part (below 4096)
// and the decimals, each one copy from a table.
inline char* put_sigma(char* out, std::uint16_t sample) {
  const std::uint32_t sixteenths = sigma_sixteenths(sample);
  const std::uint32_t whole = sixteenths >> 4;
  std::memcpy(out, kDigits.sigma_whole[whole], 4);
  out += kDigits.sigma_whole_length[whole];
  const unsigned k = sixteenths & 15u;
  std::memcpy(out, kDigits.sixteenths[k], 5);
  return out + kDigits.sixteenths_length[k];
}

// The lines from `whole` and `thousandths` on whose abscissas have that
// whole part, at most `left`: all of them while the step is below one, up to
// the one whose thousandths pass 999; one line otherwise.
inline std::size_t lines_sharing_whole(std::uint32_t thousandths, std::uint32_t step_whole,
                                       std::uint32_t step_thousandths, std::size_t left) {
  if (step_whole != 0) return 1;
  if (step_thousandths == 0) return left;
  const std::size_t run = (1000 - thousandths + step_thousandths - 1) / step_thousandths;
  return run < left ? run : left;
}

}  // namespace

char* format_sigma(char* out, std::uint16_t sample) { return put_sigma(out, sample); }

char* format_xy_lines(char* out, const XyColumns& columns, std::uint64_t first, std::uint32_t step,
                      const unsigned char* samples, std::size_t count) {
  auto whole = static_cast<std::uint32_t>(first / 1000);
  auto thousandths = static_cast<std::uint32_t>(first % 1000);
  const std::uint32_t step_whole = step / 1000;
  const std::uint32_t step_thousandths = step % 1000;
  // The integer part and its point are kept as text and made again only
  // when the part changes; the copy is always the whole 16 bytes, within
  // the line's room.
  char whole_text[16] = {};
  std::size_t whole_size = 0;
  std::uint32_t shown = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (whole != shown || whole_size == 0) {
      char* end = put_number(whole_text, whole);
      *end = '.';
      whole_size = static_cast<std::size_t>(end + 1 - whole_text);
      shown = whole;
    }
    std::memcpy(out, whole_text, sizeof whole_text);
    out += whole_size;
    std::memcpy(out, kDigits.padded[thousandths], 4);
    out[3] = columns.separator;
    const std::uint16_t sample = decode_fixed16(samples + 2 * i);
    out = put_number(out + 4, line_intensity(sample));
    if (columns.sigma) {
      *out = columns.separator;
      out = put_sigma(out + 1, sample);
    }
    *out++ = '\n';
    thousandths += step_thousandths;
    whole += step_whole;
    if (thousandths >= 1000) {
      thousandths -= 1000;
      ++whole;
    }
  }
  return out;
}

char* format_gsas_lines(char* out, std::uint64_t first, std::uint32_t step,
                        const unsigned char* samples, std::size_t count) {
  // The centidegrees are the thousandths with the point before the last
  // digit: the whole degrees as text, made again only when they change,
  // then the thousandths' three digits as "dd.d" in one copy (unpadded
  // where the degrees are 0). The lines sharing the degrees go in one run,
  // so that no line asks whether they changed. The copy of the degrees is
  // always the whole 16 bytes, within the line's room.
  auto whole = static_cast<std::uint32_t>(first / 1000);
  auto thousandths = static_cast<std::uint32_t>(first % 1000);
  const std::uint32_t step_whole = step / 1000;
  const std::uint32_t step_thousandths = step % 1000;
  char whole_text[16] = {};
  std::size_t i = 0;
  while (i < count) {
    const std::size_t whole_size =
        whole == 0 ? 0 : static_cast<std::size_t>(put_number(whole_text, whole) - whole_text);
    const auto& centi = kDigits.centi[whole != 0];
    const auto& centi_length = kDigits.centi_length[whole != 0];
    const std::size_t run =
        lines_sharing_whole(thousandths, step_whole, step_thousandths, count - i);
    for (const std::size_t end = i + run; i < end; ++i) {
      std::memcpy(out, whole_text, sizeof whole_text);
      out += whole_size;
      std::memcpy(out, centi[thousandths], 4);
      out += centi_length[thousandths];
      *out = ' ';
      const std::uint16_t sample = decode_fixed16(samples + 2 * i);
      out = put_number(out + 1, line_intensity(sample));
      *out = ' ';
      out = put_sigma(out + 1, sample);
      out[0] = '\r';
      out[1] = '\n';
      out += 2;
      thousandths += step_thousandths;
    }
    whole += step_whole;
    if (thousandths >= 1000) {
      thousandths -= 1000;
      ++whole;
    }
  }
  return out;
}

char* format_count_lines(char* out, const unsigned char* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out = put_count_line(out, line_intensity(decode_fixed16(samples + 2 * i)));
  }
  return out;
}

}  // namespace folva
