// Writes the whole-process benchmark's catalogue: an INDEX of three entries
// that all start at 10.000 with a step of 0.001, for about 20 million, 10
// million and 10 thousand lines, and the data file of the longest one, which
// the two shorter entries share through hard links (each entry needs its own
// data name, since the text file is named after it). The samples follow a
// diffraction-like profile, so most intensities have three to five digits.
//
// Usage: folva_bench_scan DIRECTORY
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/scan_writer.h"

namespace {

using folva_tools::kRecord;
using folva_tools::write_file;

struct Entry {
  const char* name;
  std::uint32_t start, end, step;  // thousandths
};

constexpr Entry kEntries[] = {
    {"S20M", 10000, 20010000, 1},
    {"S10M", 10000, 10010000, 1},
    {"S10K", 10000, 20000, 1},
};

// The number of lines the entry gives, counted the way the conversion does.
std::uint64_t line_count(const Entry& e) {
  const double step = e.step / 1000.0;
  const double limit = e.end / 1000.0 - 0.00001;
  std::uint64_t lines = 0;
  for (double x = e.start / 1000.0; x < limit; x += step) ++lines;
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: folva_bench_scan DIRECTORY\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  constexpr std::size_t kCount = sizeof kEntries / sizeof kEntries[0];
  std::vector<unsigned char> index((kCount + 1) * kRecord, 0);
  index[0] = static_cast<unsigned char>(kCount + 1);
  for (std::size_t k = 0; k < kCount; ++k) {
    unsigned char* record = index.data() + (k + 1) * kRecord;
    folva_tools::put_entry(record, kEntries[k].name, kEntries[k].start, kEntries[k].end,
                           kEntries[k].step);
  }

  const std::uint64_t lines = line_count(kEntries[0]);
  std::vector<unsigned char> data((lines + 63) / 64 * kRecord, 0);
  std::uint32_t state = 12345;
  for (std::uint64_t j = 0; j < lines; ++j) {
    const double x = 10.0 + static_cast<double>(j) * 0.001;
    // A peak every 7.3 on a background of about 400 counts.
    const double u = (std::fmod(x, 7.3) - 3.65) / 0.08;
    const double mean = 400.0 + 60000.0 / (1.0 + u * u);
    state = state * 1664525u + 1013904223u;
    const double noise = static_cast<double>(state >> 8) / 16777216.0 * 2.0 - 1.0;
    const double counts = std::fmax(0.0, mean + noise * std::sqrt(mean));
    const double stored = std::fmin(65535.0, std::round(16.0 * std::sqrt(counts)));
    const auto s = static_cast<std::uint16_t>(stored);
    folva_tools::put_sample(&data, j, s);
  }
  if (!write_file(dir + kEntries[0].name, data) || !write_file(dir + "INDEX", index)) {
    std::printf("Error: Could not write the catalogue in '%s'\n", argv[1]);
    return 1;
  }
  for (std::size_t k = 1; k < kCount; ++k) {
    std::error_code error;
    std::filesystem::create_hard_link(dir + kEntries[0].name, dir + kEntries[k].name, error);
    if (error) {
      std::printf("Error: Could not link the file '%s'\n", (dir + kEntries[k].name).c_str());
      return 1;
    }
  }
  std::printf("%llu lines in '%s'\n", static_cast<unsigned long long>(lines),
              (dir + kEntries[0].name).c_str());
  return 0;
}
