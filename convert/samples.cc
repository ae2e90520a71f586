#include "convert/samples.h"

namespace folva {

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

}  // namespace folva
