#include <cmath>
#include <limits>
#include <vector>

#include "driver/driver.h"

namespace folva {
namespace {

// The abscissa stops this far below the entry's end, so that the end itself
// is never written even when the additions leave x a hair below it.
constexpr double kEndTolerance = 0.00001;

// Significant bits of a double.
constexpr int kMantissaDigits = std::numeric_limits<double>::digits;

// Samples are read this many blocks at a time (never past the range), and
// lines are written in blocks of about kOutputSize bytes.
constexpr std::size_t kBlocksPerRead = 512;
constexpr std::size_t kOutputSize = std::size_t{1} << 18;

}  // namespace

bool count_lines(const IndexEntry& entry, std::uint64_t* lines) {
  const double step = entry.step;
  const double limit = entry.end - kEndTolerance;
  std::uint64_t count = 0;
  double x = entry.start;
  while (x < limit) {
    // Within one binade [2^(e-1), 2^e) the doubles are the multiples of one
    // unit, 2^(e-53). While a sum stays below 2^e, adding the step adds the
    // step rounded to that unit, d, the same for every x there, unless the
    // step lies exactly halfway between two multiples (then the sum rounds
    // to the even one, which depends on x). So the additions that stay in
    // the binade and below the limit are counted at once, and x moves by a
    // multiple of d, which is exact. The estimate keeps a margin of a few
    // additions for the rounding of its own arithmetic; the single additions
    // below finish each binade.
    if (x >= std::numeric_limits<double>::min() && step > 0 && step < HUGE_VAL) {
      int e = 0;
      std::frexp(x, &e);
      const double binade_end = std::ldexp(1.0, e);
      const double units = std::ldexp(step, kMantissaDigits - e);  // the step in units
      const double d = (x + step) - x;
      if (d > 0 && units - std::floor(units) != 0.5) {
        const double room = std::fmin(limit - x, (binade_end - x) - step);
        const double jumps = std::floor(room / d) - 4;
        if (jumps >= 1) {
          x += jumps * d;
          count += static_cast<std::uint64_t>(jumps);
          continue;
        }
      }
    }
    const double next = x + step;
    if (!(next > x)) return false;
    x = next;
    ++count;
  }
  *lines = count;
  return true;
}

ConvertStatus convert_scan(const IndexEntry& entry, std::uint64_t lines, std::FILE* data,
                           OutputFile* text) {
  // Whole blocks read as one run of bytes, since a batch of lines spans them.
  std::vector<unsigned char> buffer(kBlocksPerRead * sizeof(SampleBlock));
  unsigned char* const input = buffer.data();
  std::vector<char> output(kOutputSize);
  char* const buffer_begin = output.data();
  char* const buffer_end = buffer_begin + kOutputSize;
  char* p = buffer_begin;

  double x = entry.start;
  std::uint64_t remaining = lines;
  while (remaining > 0) {
    const std::uint64_t blocks_left = (remaining + kSamplesPerBlock - 1) / kSamplesPerBlock;
    const std::size_t blocks =
        blocks_left < kBlocksPerRead ? static_cast<std::size_t>(blocks_left) : kBlocksPerRead;
    const std::size_t got = std::fread(input, 1, blocks * sizeof(SampleBlock), data);
    const std::uint64_t capacity = blocks * kSamplesPerBlock;
    const std::size_t due = static_cast<std::size_t>(remaining < capacity ? remaining : capacity);
    if (got < 2 * due) {
      return std::ferror(data) ? ConvertStatus::kDataReadError : ConvertStatus::kDataShort;
    }
    // As many lines at a time as surely fit in the rest of the buffer.
    for (std::size_t done = 0; done < due;) {
      std::size_t room = static_cast<std::size_t>(buffer_end - p) / kMaxLineSize;
      if (room == 0) {
        const auto size = static_cast<std::size_t>(p - buffer_begin);
        if (!output_write(text, buffer_begin, size)) return ConvertStatus::kWriteError;
        p = buffer_begin;
        room = kOutputSize / kMaxLineSize;
      }
      const std::size_t count = due - done < room ? due - done : room;
      p = format_lines(p, &x, entry.step, input + 2 * done, count);
      done += count;
    }
    remaining -= due;
  }
  const auto size = static_cast<std::size_t>(p - buffer_begin);
  if (size > 0 && !output_write(text, buffer_begin, size)) return ConvertStatus::kWriteError;
  return ConvertStatus::kDone;
}

}  // namespace folva
