#include "python/scan_arrays.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "catalogue/catalogue.h"
#include "convert/abscissa.h"
#include "convert/samples.h"
#include "convert/xy_format.h"
#include "platform/platform.h"
#include "util/scoped_file.h"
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
    if (arrays.sigma != nullptr) arrays.sigma[k] = sigma_sixteenths(s) / 16.0;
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

EntryInfo inspect_points(const std::string& directory, const IndexRecord& record) {
  EntryInfo info = inspect_entry_in(directory, record);
  std::uint64_t points = 0;
  const bool counted = count_exact_points(info.entry, &points);
  info.lines = counted ? points : 0;
  switch (info.state) {
    case DataState::kOk:
    case DataState::kTooShort:
    case DataState::kStepZero:
      if (!counted) {
        info.state = DataState::kStepZero;
      } else {
        info.state = info.samples < points ? DataState::kTooShort : DataState::kOk;
      }
      break;
    case DataState::kMissing:
    case DataState::kNotFileName:
    case DataState::kUnreadable:
      break;
  }
  return info;
}

ScanFailure state_failure(const std::string& directory, const EntryInfo& info) {
  ScanFailure failure;
  failure.state = info.state;
  failure.message = failure_text(entry_failure(shown(info)));
  if (info.state != DataState::kStepZero && info.state != DataState::kNotFileName) {
    failure.path = path_in(directory, info.entry.name);
  }
  if (info.state == DataState::kMissing || info.state == DataState::kUnreadable) {
    // The system's own reason, as the conversion's open would meet it (a
    // file that is not regular is refused without one).
    int error_code = 0;
    const ScopedFile probe(open_input(failure.path.c_str(), &error_code));
    if (probe.file == nullptr && error_code != kNotRegularFile) failure.error_code = error_code;
  }
  return failure;
}

ScanFailure read_scan(const std::string& directory, const EntryInfo& info,
                      const ScanArrays& arrays) {
  if (info.state != DataState::kOk) return state_failure(directory, info);
  ScanFailure failure;
  failure.path = path_in(directory, info.entry.name);
  int error_code = 0;
  const ScopedFile data(open_input(failure.path.c_str(), &error_code));
  if (data.file == nullptr) {
    // A file that is not regular is refused without a system error.
    failure.error_code = error_code == kNotRegularFile ? 0 : error_code;
    failure.state = failure.error_code == ENOENT ? DataState::kMissing : DataState::kUnreadable;
    EntryInfo refused = info;
    refused.state = failure.state;
    failure.message = failure_text(entry_failure(shown(refused)));
    return failure;
  }
  // The size is checked before anything is read, as a conversion does, so
  // that a file shorter than the range is refused at once.
  const std::uint64_t points = info.lines;
  std::uint64_t size = 0;
  if (regular_file_size(data.file, &size) && size / 2 < points) {
    EntryInfo short_file = info;
    short_file.samples = size / 2;
    short_file.state = DataState::kTooShort;
    failure.state = DataState::kTooShort;
    failure.message = failure_text(entry_failure(shown(short_file)));
    return failure;
  }
  const std::size_t blocks = read_blocks_for(points);
  std::vector<unsigned char> buffer(blocks * kBlockSize);
  std::uint64_t done = 0;
  while (done < points) {
    std::size_t count = 0;
    const Failure read = read_samples(data.file, shown(info).entry.name, points - done, blocks,
                                      buffer.data(), &count);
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
