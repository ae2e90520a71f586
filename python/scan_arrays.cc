#include "python/scan_arrays.h"

#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "convert/abscissa.h"
#include "convert/line_format.h"
#include "convert/samples.h"
#include "convert/xy_format.h"
#include "platform/platform.h"
#include "util/text.h"

namespace folva {
namespace {

// The entry with its name as the listing shows it, so that no sentence
// carries a control byte of a hostile name.
EntryInfo shown(const EntryInfo& info) {
  EntryInfo copy = info;
  copy.entry.name = printable_name(info.entry.name);
  return copy;
}

// Fills the arrays' points [first, first + count) from samples stored at
// `bytes` (little-endian, as in a block).
void fill_points(const IndexEntry& entry, std::uint64_t first, const unsigned char* bytes,
                 std::size_t count, const ScanArrays& arrays) {
  const std::uint64_t start = entry.start_thousandths;
  const std::uint64_t step = entry.step_thousandths;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t s = decode_fixed16(bytes + 2 * i);
    const std::uint64_t k = first + i;
    if (arrays.samples != nullptr) arrays.samples[k] = s;
    if (arrays.y != nullptr) {
      // Exact: s*s is below 2^32, and dividing by a power of two rounds nothing.
      arrays.y[k] = static_cast<double>(static_cast<std::uint32_t>(s) * s) / 256.0;
    }
    // The tables' rule: 1 where the count written is 0 (convert/line_format.h).
    if (arrays.sigma != nullptr) arrays.sigma[k] = static_cast<double>(sigma_sixteenths(s)) / 16.0;
  }
  if (arrays.x != nullptr) {
    // start + k*step stays below 2^32 for every point of the range, so the
    // integer is exact in a double and the division rounds once.
    std::uint64_t thousandths = start + first * step;
    double* x = arrays.x + first;
    for (std::size_t i = 0; i < count; ++i, thousandths += step) {
      x[i] = static_cast<double>(thousandths) / 1000.0;
    }
  }
}

}  // namespace

EntryInfo inspect_points(const std::string& directory, const IndexRecord& record, DataFile* file) {
  return inspect_entry_in(directory, record, file, RangeCount::kExactPoints);
}

ScanFailure state_failure(const std::string& directory, const EntryInfo& info) {
  ScanFailure failure;
  failure.state = info.state;
  failure.message = failure_text(entry_failure(shown(info)));
  if (info.state != DataState::kStepZero && info.state != DataState::kNotFileName) {
    failure.path = join_path(directory, info.entry.name);
  }
  // The system's own reason from the opening that found the state (a file
  // that is not regular is refused without one).
  if ((info.state == DataState::kMissing || info.state == DataState::kUnreadable) &&
      info.error_code != kNotRegularFile) {
    failure.error_code = info.error_code;
  }
  return failure;
}

ScanFailure read_scan(const std::string& directory, const EntryInfo& info, std::FILE* data,
                      const ScanArrays& arrays) {
  ScanFailure failure;
  failure.path = join_path(directory, info.entry.name);
  const std::uint64_t points = info.points;
  const std::size_t blocks = read_blocks_for(points);
  std::vector<unsigned char> buffer(blocks * kBlockSize);
  std::uint64_t done = 0;
  while (done < points) {
    std::size_t count = 0;
    const Failure read =
        read_samples(data, shown(info).entry.name, points - done, blocks, buffer.data(), &count);
    if (!read.ok()) {
      failure.read = read.kind;
      failure.error_code = read.error_code;
      failure.message = failure_text(read);
      return failure;
    }
    fill_points(info.entry, done, buffer.data(), count, arrays);
    done += count;
  }
  return failure;
}

}  // namespace folva
