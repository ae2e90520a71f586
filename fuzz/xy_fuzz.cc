// Fuzzes the lines of the xy, xye and csv tables: the input gives the first
// abscissa and the step (in thousandths, the last point still below 2^32),
// the columns (the separator of each format, with or without the counting
// error) and the samples. format_xy_lines must write, byte for byte, what a
// slow reference built here with snprintf and long division writes, and
// nothing past the room it was given; format_sigma alone must agree too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert/xy_format.h"
#include "fuzz/fuzz_support.h"

using folva_fuzz::check;

namespace {

std::uint32_t read32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The error s/16 of the count s*s/256 (1 where the count rounds to 0) as an
// exact decimal: "%.4f" of a sixteenth is exact, trailing zeros and a bare
// point dropped.
std::string reference_sigma(unsigned s) {
  const unsigned count = static_cast<unsigned>((static_cast<double>(s) * s / 256.0) + 0.5);
  const unsigned sixteenths = count == 0 ? 16 : s;
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", sixteenths / 16.0);
  std::string sigma = text;
  while (sigma.back() == '0') sigma.pop_back();
  if (sigma.back() == '.') sigma.pop_back();
  return sigma;
}

std::string reference_lines(char separator, bool sigma, std::uint64_t first, std::uint32_t step,
                            const std::uint8_t* samples, std::size_t count) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t x = first + i * step;
    const unsigned s = samples[2 * i] + 256u * samples[2 * i + 1];
    char line[96];
    std::snprintf(line, sizeof line, "%llu.%03llu%c%.0f", static_cast<unsigned long long>(x / 1000),
                  static_cast<unsigned long long>(x % 1000), separator,
                  static_cast<double>(s) * s / 256.0);
    lines += line;
    if (sigma) lines += separator + reference_sigma(s);
    lines += '\n';
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return -1;
  const std::uint8_t kind = data[0];
  const std::uint64_t first = read32(data + 1);
  std::uint32_t step = read32(data + 5);
  const std::uint8_t* samples = data + 9;
  std::size_t count = (size - 9) / 2;
  // Every point's abscissa below 2^32, as the catalogue's entries give them.
  if (count > 0 && step > 0) {
    const std::uint64_t room = (0xffffffffull - first) / step + 1;
    if (count > room) count = static_cast<std::size_t>(room);
  }
  if (kind & 0x80) step %= 1000;  // small steps: many lines share a whole part
  static const char kSeparators[] = {'\t', ',', ' '};
  folva::XyColumns columns;
  columns.separator = kSeparators[(kind & 0x7f) % 3];
  columns.sigma = (kind & 0x7f) / 3 % 2 == 1;

  const std::size_t room = count * folva::kXyLineRoom;
  // Exactly the room promised, so that AddressSanitizer sees any byte past it.
  std::vector<char> out(room == 0 ? 1 : room);
  char* end = folva::format_xy_lines(out.data(), columns, first, step, samples, count);
  const std::string got(out.data(), static_cast<std::size_t>(end - out.data()));
  const std::string want =
      reference_lines(columns.separator, columns.sigma, first, step, samples, count);
  check(got == want, "lines other than the reference's",
        "got\n" + got.substr(0, 400) + "\nwant\n" + want.substr(0, 400));
  for (std::size_t i = 0; i < count && i < 64; ++i) {
    const auto s = static_cast<std::uint16_t>(samples[2 * i] | samples[2 * i + 1] << 8);
    char sigma[10];
    const char* sigma_end = folva::format_sigma(sigma, s);
    check(std::string(sigma, static_cast<std::size_t>(sigma_end - sigma)) == reference_sigma(s),
          "a counting error other than the reference's", std::to_string(s));
  }
  return 0;
}
