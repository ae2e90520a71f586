#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "driver/driver.h"
#include "driver/parallel_convert.h"

namespace folva {
namespace {

// The abscissa stops this far below the entry's end, so that the end itself
// is never written even when the additions leave x a hair below it.
constexpr double kEndTolerance = 0.00001;

// Significant bits of a double, and the counts up to which a double holds
// every integer.
constexpr int kMantissaDigits = std::numeric_limits<double>::digits;
constexpr std::uint64_t kExactCounts = std::uint64_t{1} << kMantissaDigits;

// Lines are written in blocks of about kOutputSize bytes.
constexpr std::size_t kOutputSize = std::size_t{1} << 18;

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

ConvertStatus read_samples(std::FILE* data, std::uint64_t remaining, std::size_t blocks,
                           unsigned char* samples, std::size_t* lines) {
  const std::uint64_t capacity = blocks * kSamplesPerBlock;
  const std::size_t due = static_cast<std::size_t>(remaining < capacity ? remaining : capacity);
  const std::size_t read_blocks = (due + kSamplesPerBlock - 1) / kSamplesPerBlock;
  if (std::fread(samples, 1, read_blocks * kBlockSize, data) < 2 * due) {
    return std::ferror(data) ? ConvertStatus::kDataReadError : ConvertStatus::kDataShort;
  }
  *lines = due;
  return ConvertStatus::kDone;
}

ConvertStatus convert_scan_in_one_thread(const IndexEntry& entry, std::uint64_t lines,
                                         std::FILE* data, OutputFile* text) {
  // Buffers no larger than the scan needs, left uninitialised: a small
  // table touches only the pages it fills.
  const std::size_t read_blocks = read_blocks_for(lines);
  const std::size_t output_size = lines < kOutputSize / kMaxLineSize
                                      ? static_cast<std::size_t>(lines) * kMaxLineSize
                                      : kOutputSize;
  // Whole blocks read as one run of bytes, since a batch of lines spans them.
  const std::unique_ptr<unsigned char[]> input(
      new unsigned char[read_blocks * sizeof(SampleBlock)]);
  const std::unique_ptr<char[]> output(new char[output_size]);
  char* const output_begin = output.get();
  char* const output_end = output_begin + output_size;
  char* p = output_begin;

  double x = entry.start;
  std::uint64_t remaining = lines;
  while (remaining > 0) {
    std::size_t due = 0;
    const ConvertStatus read = read_samples(data, remaining, read_blocks, input.get(), &due);
    if (read != ConvertStatus::kDone) return read;
    // As many lines at a time as surely fit in the rest of the buffer.
    for (std::size_t done = 0; done < due;) {
      std::size_t room = static_cast<std::size_t>(output_end - p) / kMaxLineSize;
      if (room == 0) {
        const auto size = static_cast<std::size_t>(p - output_begin);
        if (!output_write(text, output_begin, size)) return ConvertStatus::kWriteError;
        p = output_begin;
        room = output_size / kMaxLineSize;
      }
      const std::size_t count = due - done < room ? due - done : room;
      p = format_lines(p, &x, entry.step, input.get() + 2 * done, count);
      done += count;
    }
    remaining -= due;
  }
  const auto size = static_cast<std::size_t>(p - output_begin);
  if (size > 0 && !output_write(text, output_begin, size)) return ConvertStatus::kWriteError;
  return ConvertStatus::kDone;
}

ConvertStatus convert_scan(const IndexEntry& entry, std::uint64_t lines, std::FILE* data,
                           OutputFile* text) {
  ParallelPlan plan;
  ConvertStatus status = ConvertStatus::kDone;
  // A table written in place has this thread as its only writer, so that
  // an interruption, which empties it, leaves no other thread writing to it.
  if (!text->in_place && plan_parallel_conversion(entry, lines, &plan) &&
      convert_scan_in_threads(entry, lines, data, text, plan, &status)) {
    return status;
  }
  return convert_scan_in_one_thread(entry, lines, data, text);
}

}  // namespace folva
