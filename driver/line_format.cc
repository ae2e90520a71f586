#include <cstring>

#include "driver/driver.h"

namespace folva {
namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

constexpr int kMantissaBits = 52;
constexpr int kExponentBias = 1075;  // 1023 plus the 52 fraction bits

int decimal_digits(std::uint64_t v) {
  int digits = 1;
  while (v >= 10000) {
    v /= 10000;
    digits += 4;
  }
  if (v >= 1000) return digits + 3;
  if (v >= 100) return digits + 2;
  if (v >= 10) return digits + 1;
  return digits;
}

// Writes v right-aligned in at least `width` columns, padded with spaces,
// as printf's "%*" does, and returns the end.
char* put_padded(char* out, std::uint64_t v, int width) {
  const int digits = decimal_digits(v);
  if (digits < width) {
    std::memset(out, ' ', static_cast<std::size_t>(width - digits));
    out += width - digits;
  }
  char* end = out + digits;
  char* p = end;
  while (v >= 100) {
    const std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  }
  if (v >= 10) {
    const std::size_t pair = static_cast<std::size_t>(v) * 2;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  } else {
    *--p = static_cast<char>('0' + v);
  }
  return end;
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
  std::uint64_t whole = scaled >> shift;
  const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
  return whole;
}

char* format_line(char* out, double x, std::uint16_t sample) {
  const std::uint64_t hundredths = round_hundredths(x);
  const std::size_t cents = static_cast<std::size_t>(hundredths % 100) * 2;
  // "%6.2f": at least three integer columns, the point and two decimals.
  out = put_padded(out, hundredths / 100, 3);
  out[0] = '.';
  out[1] = kDigitPairs[cents];
  out[2] = kDigitPairs[cents + 1];
  out[3] = '\t';
  out += 4;
  // s*s/256 is never a tie, so adding half and shifting rounds it exactly.
  // The square is taken in 32 bits: 65535^2 + 128 still fits.
  const std::uint32_t s = sample;
  const std::uint32_t intensity = (s * s + 128) >> 8;
  out = put_padded(out, intensity, 6);
  out[0] = '\r';
  out[1] = '\n';
  return out + 2;
}

}  // namespace folva
