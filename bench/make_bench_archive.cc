// Writes the archive benchmark's tree: 100 catalogues ROOT/yNN/runNN (ten
// years of ten runs), each an INDEX of 100 entries C001 to C100 of 2000
// lines (start 10.000, end 50.000, step 0.020) and their data files, each
// with its own samples: 10,000 tables of about 32 KB when converted.
//
// Usage: folva_bench_archive ROOT
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/scan_writer.h"

namespace {

using folva_tools::kRecord;

constexpr int kYears = 10;
constexpr int kRuns = 10;
constexpr std::size_t kEntries = 100;
constexpr std::uint32_t kStart = 10000;  // thousandths
constexpr std::uint32_t kEnd = 50000;
constexpr std::uint32_t kStep = 20;
constexpr std::size_t kLines = (kEnd - kStart) / kStep;

bool write_catalogue(const std::string& dir, std::uint32_t* state) {
  std::vector<unsigned char> index = folva_tools::empty_index(kEntries);
  for (std::size_t k = 1; k <= kEntries; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "C%03zu", k);
    folva_tools::put_entry(index.data() + k * kRecord, name, kStart, kEnd, kStep);
    const std::vector<unsigned char> data = folva_tools::random_samples(kLines, state);
    if (!folva_tools::write_file(dir + "/" + name, data)) return false;
  }
  return folva_tools::write_file(dir + "/INDEX", index);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: folva_bench_archive ROOT\n");
    return 2;
  }
  std::uint32_t state = 12345;
  for (int year = 0; year < kYears; ++year) {
    for (int run = 0; run < kRuns; ++run) {
      char relative[32];
      std::snprintf(relative, sizeof relative, "y%02d/run%02d", year, run);
      const std::string dir = std::string(argv[1]) + "/" + relative;
      std::error_code error;
      std::filesystem::create_directories(dir, error);
      if (error || !write_catalogue(dir, &state)) {
        std::printf("Error: Could not write the catalogue '%s'\n", dir.c_str());
        return 1;
      }
    }
  }
  std::printf("%d catalogues of %zu entries of %zu lines in '%s'\n", kYears * kRuns, kEntries,
              kLines, argv[1]);
  return 0;
}
