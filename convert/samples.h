// A scan's data file: blocks of 64 little-endian 16-bit samples, read in
// whole blocks, never past the range.
#ifndef FOLVA_CONVERT_SAMPLES_H_
#define FOLVA_CONVERT_SAMPLES_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "catalogue/index_format.h"
#include "util/failure.h"

namespace folva {

// A data file is a sequence of blocks of 64 little-endian 16-bit samples.
inline constexpr std::size_t kBlockSize = kRecordSize;
inline constexpr std::size_t kSamplesPerBlock = kBlockSize / 2;

// One block of a data file, exactly as stored.
struct SampleBlock {
  unsigned char bytes[kBlockSize];
};

// Samples are read this many blocks (64 KiB) at a time, never past the
// range.
inline constexpr std::size_t kBlocksPerRead = 512;

// The blocks that hold a scan's `lines` samples, at most kBlocksPerRead:
// the size of a reading buffer no larger than the scan needs.
inline std::size_t read_blocks_for(std::uint64_t lines) {
  const std::uint64_t needed = (lines + kSamplesPerBlock - 1) / kSamplesPerBlock;
  return needed < kBlocksPerRead ? static_cast<std::size_t>(needed) : kBlocksPerRead;
}

// Reads the samples of a scan's next lines into `samples` (room for
// `blocks` blocks), in whole blocks as stored: as many of the `remaining`
// lines as the blocks hold, reading no block the lines do not need. Sets
// *lines to how many it read. Returns no failure, or one on `name` (the
// data file's): kEndedEarly when the file ends early, kRead when reading
// failed.
Failure read_samples(std::FILE* data, const std::string& name, std::uint64_t remaining,
                     std::size_t blocks, unsigned char* samples, std::size_t* lines);

}  // namespace folva

#endif  // FOLVA_CONVERT_SAMPLES_H_
