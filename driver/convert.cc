#include <vector>

#include "driver/driver.h"

namespace folva {
namespace {

// The abscissa stops this far below the entry's end, so that the end itself
// is never written even when the additions leave x a hair below it.
constexpr double kEndTolerance = 0.00001;

// Samples are read this many blocks at a time (never past the range), and
// lines are written in blocks of about kOutputSize bytes.
constexpr std::size_t kBlocksPerRead = 512;
constexpr std::size_t kOutputSize = std::size_t{1} << 18;

}  // namespace

bool count_lines(const IndexEntry& entry, std::uint64_t* lines) {
  const double limit = entry.end - kEndTolerance;
  std::uint64_t count = 0;
  double x = entry.start;
  while (x < limit) {
    const double next = x + entry.step;
    if (!(next > x)) return false;
    x = next;
    ++count;
  }
  *lines = count;
  return true;
}

ConvertStatus convert_scan(const IndexEntry& entry, std::uint64_t lines, std::FILE* data,
                           std::FILE* text) {
  std::vector<unsigned char> input(kBlocksPerRead * kBlockSize);
  std::vector<char> output(kOutputSize + kMaxLineSize);
  char* const output_begin = output.data();
  char* const output_flush_at = output_begin + kOutputSize;
  char* p = output_begin;

  double x = entry.start;
  std::uint64_t remaining = lines;
  while (remaining > 0) {
    const std::uint64_t blocks_left = (remaining + kSamplesPerBlock - 1) / kSamplesPerBlock;
    const std::size_t blocks =
        blocks_left < kBlocksPerRead ? static_cast<std::size_t>(blocks_left) : kBlocksPerRead;
    const std::size_t got = std::fread(input.data(), 1, blocks * kBlockSize, data);
    const std::uint64_t capacity = blocks * kSamplesPerBlock;
    const std::size_t due =
        static_cast<std::size_t>(remaining < capacity ? remaining : capacity);
    if (got < 2 * due) {
      return std::ferror(data) ? ConvertStatus::kDataReadError : ConvertStatus::kDataShort;
    }
    const unsigned char* sample = input.data();
    for (std::size_t i = 0; i < due; ++i, sample += 2) {
      p = format_line(p, x, decode_fixed16(sample));
      x += entry.step;
      if (p >= output_flush_at) {
        const auto size = static_cast<std::size_t>(p - output_begin);
        if (std::fwrite(output_begin, 1, size, text) != size) return ConvertStatus::kWriteError;
        p = output_begin;
      }
    }
    remaining -= due;
  }
  const auto size = static_cast<std::size_t>(p - output_begin);
  if (size > 0 && std::fwrite(output_begin, 1, size, text) != size) {
    return ConvertStatus::kWriteError;
  }
  return std::fflush(text) == 0 ? ConvertStatus::kDone : ConvertStatus::kWriteError;
}

}  // namespace folva
