/*
 * Fills the buffer from the stream's current position, so successive calls must follow the scan's
 * order; *lines is set only on success.
 */
#include "convert/samples.h"

#include "platform/platform.h"

namespace folva {

Failure read_samples(std::FILE* data, const std::string& name, std::uint64_t remaining,
                     std::size_t blocks, unsigned char* samples, std::size_t* lines) {
  const std::uint64_t capacity = blocks * kSamplesPerBlock;
  const std::size_t due = static_cast<std::size_t>(remaining < capacity ? remaining : capacity);
  const std::size_t read_blocks = (due + kSamplesPerBlock - 1) / kSamplesPerBlock;
  // A final block cut short still passes if it holds the due samples: 100 lines request 2 blocks,
  // 256 bytes, but 200 suffice.
  if (std::fread(samples, 1, read_blocks * kBlockSize, data) < 2 * due) {
    if (std::ferror(data)) return make_failure(FailureKind::kRead, name, stream_error_code());
    return make_failure(FailureKind::kEndedEarly, name);
  }
  *lines = due;
  return Failure();
}

}  // namespace folva
