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

}  // namespace

int main(int argc, char** argv) {
  const long asked = argc == 3 ? std::atol(argv[2]) : static_cast<long>(kDefaultEntries);
  if (argc < 2 || argc > 3 || asked < 1 || static_cast<std::size_t>(asked) > kMostEntries) {
    std::printf("usage: folva_bench_catalogue DIRECTORY [ENTRIES]\n");
    return 2;
  }
  const auto entries = static_cast<std::size_t>(asked);
  const std::string dir = std::string(argv[1]) + "/";
  std::vector<unsigned char> index = folva_tools::empty_index(entries);
  std::uint32_t state = 12345;
  for (std::size_t k = 1; k <= entries; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "C%04zu", k);
    folva_tools::put_entry(index.data() + k * kRecord, name, kStart, kEnd, kStep);
    const std::vector<unsigned char> data = folva_tools::random_samples(kLines, &state);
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
