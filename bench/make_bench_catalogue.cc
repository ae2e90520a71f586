// Writes the whole-catalogue benchmark's catalogue: an INDEX of ENTRIES
// entries (1000 by default) C0001, C0002, ..., each of 2000 lines (start
// 10.000, end 50.000, step 0.020), and their data files, each with its own
// samples.
//
// Usage: folva_bench_catalogue DIRECTORY [ENTRIES]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/scan_writer.h"

namespace {

using folva_tools::kRecord;

constexpr std::size_t kDefaultEntries = 1000;
// The record count is stored in 16 bits, the header included.
constexpr std::size_t kMostEntries = 65534;
constexpr std::uint32_t kStart = 10000;  // thousandths
constexpr std::uint32_t kEnd = 50000;
constexpr std::uint32_t kStep = 20;
constexpr std::size_t kLines = (kEnd - kStart) / kStep;
constexpr std::size_t kSamplesPerBlock = kRecord / 2;

}  // namespace

int main(int argc, char** argv) {
  const long asked = argc == 3 ? std::atol(argv[2]) : static_cast<long>(kDefaultEntries);
  if (argc < 2 || argc > 3 || asked < 1 || static_cast<std::size_t>(asked) > kMostEntries) {
    std::printf("usage: folva_bench_catalogue DIRECTORY [ENTRIES]\n");
    return 2;
  }
  const auto entries = static_cast<std::size_t>(asked);
  const std::string dir = std::string(argv[1]) + "/";
  std::vector<unsigned char> index((entries + 1) * kRecord, 0);
  index[0] = static_cast<unsigned char>((entries + 1) & 0xff);
  index[1] = static_cast<unsigned char>((entries + 1) >> 8);
  std::uint32_t state = 12345;
  for (std::size_t k = 1; k <= entries; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "C%04zu", k);
    folva_tools::put_entry(index.data() + k * kRecord, name, kStart, kEnd, kStep);
    std::vector<unsigned char> data((kLines + kSamplesPerBlock - 1) / kSamplesPerBlock * kRecord,
                                    0);
    for (std::size_t j = 0; j < kLines; ++j) {
      state = state * 1664525u + 1013904223u;
      folva_tools::put_sample(&data, j, static_cast<std::uint16_t>(300 + (state >> 22)));
    }
    if (!folva_tools::write_file(dir + name, data)) {
      std::printf("Error: Could not write the file '%s'\n", (dir + name).c_str());
      return 1;
    }
  }
  if (!folva_tools::write_file(dir + "INDEX", index)) {
    std::printf("Error: Could not write the file '%sINDEX'\n", dir.c_str());
    return 1;
  }
  std::printf("%zu entries of %zu lines in '%s'\n", entries, kLines, argv[1]);
  return 0;
}
