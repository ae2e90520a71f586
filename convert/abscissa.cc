#include "convert/abscissa.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace folva {
namespace {

// The abscissa stops this far below the entry's end, so that the end itself
// is never written even when the additions leave x a hair below it.
constexpr double kEndTolerance = 0.00001;

// Significant bits of a double, and the counts up to which a double holds
// every integer.
constexpr int kMantissaDigits = std::numeric_limits<double>::digits;
constexpr std::uint64_t kExactCounts = std::uint64_t{1} << kMantissaDigits;

// A double's fields: 52 fraction bits, then the exponent with its bias.
constexpr int kFractionBits = kMantissaDigits - 1;
constexpr int kExponentBias = 1023;
constexpr std::uint64_t kExponentMask = 0x7ff;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kFractionBits;

// The binades are worked out on the bits, not with frexp and ldexp, which
// would make the program load the maths library at every start.

std::uint64_t bits_of(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// The e of the binade [2^(e-1), 2^e) that holds x, a positive normal
// double (frexp's exponent).
int binade_of(double x) {
  return static_cast<int>((bits_of(x) >> kFractionBits) & kExponentMask) - kExponentBias + 1;
}

// 2^e: 0 below the normal doubles, infinite above them.
double power_of_two(int e) {
  if (e < 1 - kExponentBias) return 0;
  if (e > kExponentBias) return HUGE_VAL;
  const std::uint64_t bits = static_cast<std::uint64_t>(e + kExponentBias) << kFractionBits;
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The e of the binade [2^(e-1), 2^e) whose unit, 2^(e-53), is twice the
// lowest set bit of `step` (positive and finite): there, and only there,
// the step is exactly half a unit.
int halfway_binade_of(double step) {
  const std::uint64_t bits = bits_of(step);
  const auto biased = static_cast<int>((bits >> kFractionBits) & kExponentMask);
  std::uint64_t mantissa = bits & (kHiddenBit - 1);
  if (biased != 0) mantissa |= kHiddenBit;
  int lowest = (biased != 0 ? biased : 1) - kExponentBias - kFractionBits;
  for (; mantissa % 2 == 0; mantissa /= 2) ++lowest;
  return lowest + 1 + kMantissaDigits;
}

// The widest intensity ("16776704") and the rest of a line besides the
// integer part of the abscissa: ".dd", TAB, the intensity, CR LF.
constexpr std::uint64_t kLineSizeBesidesWhole = 3 + 1 + 8 + 2;

}  // namespace

std::uint64_t table_size_bound(const IndexEntry& entry, std::uint64_t lines) {
  // The integer part of an abscissa is at most the end's plus one (one just
  // below the end may round up to it), in at least three columns.
  std::uint64_t whole = static_cast<std::uint64_t>(entry.end) + 1;
  std::uint64_t digits = 1;
  while (whole >= 10) {
    whole /= 10;
    ++digits;
  }
  return lines * ((digits < 3 ? 3 : digits) + kLineSizeBesidesWhole);
}

void halfway_binade(double step, double* low, double* high) {
  const int e = halfway_binade_of(step);
  *low = power_of_two(e - 1);
  *high = power_of_two(e);
}

std::uint64_t advance_abscissa(double* x, double step, double limit, std::uint64_t n) {
  double at = *x;
  std::uint64_t done = 0;
  const bool jumps_possible = step > 0 && step < HUGE_VAL;
  const int halfway = jumps_possible ? halfway_binade_of(step) : 0;
  while (done < n && at < limit) {
    // Within one binade [2^(e-1), 2^e) the doubles are the multiples of one
    // unit, 2^(e-53). While a sum stays below 2^e, adding the step adds the
    // step rounded to that unit, d, the same for every x there, unless the
    // step lies exactly halfway between two multiples (then the sum rounds
    // to the even one, which depends on x). So the additions that stay in
    // the binade and below the limit are made at once, and x moves by a
    // multiple of d, which is exact. The estimate keeps a margin of a few
    // additions for the rounding of its own arithmetic; the single additions
    // below finish each binade.
    if (jumps_possible && at >= std::numeric_limits<double>::min()) {
      const int e = binade_of(at);
      const double binade_end = power_of_two(e);
      const double d = (at + step) - at;
      if (d > 0 && e != halfway) {
        const double room = std::min(limit - at, (binade_end - at) - step);
        double jumps = std::floor(room / d) - 4;
        // Below 2^53 the count left converts to double exactly; above, it
        // exceeds any jump within a binade anyway.
        if (n - done < kExactCounts) jumps = std::min(jumps, static_cast<double>(n - done));
        if (jumps >= 1) {
          at += jumps * d;
          done += static_cast<std::uint64_t>(jumps);
          continue;
        }
      }
    }
    const double next = at + step;
    if (!(next > at)) break;
    at = next;
    ++done;
  }
  *x = at;
  return done;
}

bool count_lines(const IndexEntry& entry, std::uint64_t* lines) {
  double x = entry.start;
  const double limit = entry.end - kEndTolerance;
  const std::uint64_t count =
      advance_abscissa(&x, entry.step, limit, std::numeric_limits<std::uint64_t>::max());
  if (x < limit) return false;  // an addition that does not move x: it never ends
  *lines = count;
  return true;
}

bool count_exact_points(const IndexEntry& entry, std::uint64_t* points) {
  const std::uint64_t start = entry.start_thousandths;
  const std::uint64_t end = entry.end_thousandths;
  const std::uint64_t step = entry.step_thousandths;
  if (start >= end) {
    *points = 0;
    return true;
  }
  if (step == 0) return false;
  *points = (end - start + step - 1) / step;  // the k with start + k*step < end
  return true;
}

}  // namespace folva
