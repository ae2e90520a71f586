// Writes the bundled sample catalogue: an INDEX of seven entries and the
// data files of six of them (the seventh is missing on purpose, so that a
// newcomer sees the error message too). The scans are diffraction-like:
// peaks on a slowly falling background with a little counting noise, stored
// as 16 * sqrt(counts) so that s * s / 256 gives the counts back.
//
// Usage: folva_make_sample DIRECTORY
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/scan_writer.h"

namespace {

using folva_tools::kRecord;
using folva_tools::write_file;

struct Peak {
  double position;
  double height;
  double width;
};

struct Scan {
  const char* name;     // at most 8 characters
  std::uint32_t start;  // thousandths
  std::uint32_t end;
  std::uint32_t step;
  double background;
  std::vector<Peak> peaks;
  bool write_data;
};

// A small fixed pseudo-random sequence, so the sample is the same everywhere.
std::uint32_t next_random(std::uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 8;
}

double counts_at(const Scan& scan, double x) {
  double counts = scan.background * (1.0 + 20.0 / (x + 10.0));
  for (const Peak& peak : scan.peaks) {
    const double u = (x - peak.position) / peak.width;
    counts += peak.height / (1.0 + u * u);  // Lorentzian profile
  }
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: folva_make_sample DIRECTORY\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const std::vector<Scan> scans = {
      {"QUARTZ",
       5000,
       90000,
       20,
       120.0,
       {{20.86, 2600, 0.08},
        {26.64, 9800, 0.08},
        {36.54, 800, 0.09},
        {50.14, 1400, 0.10},
        {59.96, 900, 0.11},
        {68.14, 700, 0.12}},
       true},
      {"CALCITE",
       10000,
       100000,
       20,
       90.0,
       {{23.02, 900, 0.07},
        {29.40, 12000, 0.07},
        {35.96, 1500, 0.08},
        {39.40, 2100, 0.08},
        {43.16, 1800, 0.09},
        {47.50, 2300, 0.09},
        {48.50, 2200, 0.09}},
       true},
      {"SI640",
       20000,
       120000,
       50,
       40.0,
       {{28.44, 30000, 0.05},
        {47.30, 18000, 0.06},
        {56.12, 10000, 0.06},
        {69.13, 3000, 0.07},
        {76.38, 4500, 0.08},
        {88.03, 6000, 0.09},
        {94.95, 2500, 0.10},
        {106.71, 2000, 0.11},
        {114.09, 2800, 0.12}},
       true},
      {"RUTILE",
       20000,
       80000,
       10,
       150.0,
       {{27.45, 8000, 0.06},
        {36.09, 4000, 0.07},
        {41.24, 1800, 0.07},
        {54.32, 5200, 0.08},
        {56.64, 1600, 0.08},
        {69.01, 1800, 0.09}},
       true},
      {"EDGE1K", 990000, 1010000, 10, 2500.0, {{996.5, 500, 0.6}, {1003.2, 3400, 0.9}}, true},
      {"ANATASE1",
       20000,
       70000,
       25,
       200.0,
       {{25.28, 7000, 0.07},
        {37.80, 1400, 0.08},
        {48.05, 2200, 0.09},
        {53.89, 1300, 0.09},
        {55.06, 1300, 0.09},
        {62.69, 1100, 0.10}},
       true},
      {"LOST01", 10000, 60000, 20, 100.0, {}, false},
  };

  std::vector<unsigned char> index((scans.size() + 1) * kRecord, 0);
  const std::size_t count = scans.size() + 1;
  index[0] = static_cast<unsigned char>(count & 0xff);
  index[1] = static_cast<unsigned char>(count >> 8);
  std::uint32_t state = 20261222;
  for (std::size_t k = 0; k < scans.size(); ++k) {
    const Scan& scan = scans[k];
    unsigned char* record = index.data() + (k + 1) * kRecord;
    folva_tools::put_entry(record, scan.name, scan.start, scan.end, scan.step);
    if (!scan.write_data) continue;

    // One sample per abscissa value, padded with zeros to whole blocks.
    const std::uint32_t lines = (scan.end - scan.start + scan.step - 1) / scan.step;
    const std::size_t blocks = (lines + 63) / 64;
    std::vector<unsigned char> data(blocks * kRecord, 0);
    for (std::uint32_t j = 0; j < lines; ++j) {
      const double x = (scan.start + static_cast<double>(j) * scan.step) / 1000.0;
      const double mean = counts_at(scan, x);
      // Roughly Poisson noise: a uniform spread of about one standard deviation.
      const double noise = (static_cast<double>(next_random(&state) % 2001) / 1000.0 - 1.0);
      const double counts = std::fmax(0.0, mean + noise * std::sqrt(mean));
      const double stored = std::fmin(65535.0, std::round(16.0 * std::sqrt(counts)));
      const auto s = static_cast<std::uint16_t>(stored);
      folva_tools::put_sample(&data, j, s);
    }
    if (!write_file(dir + scan.name, data)) {
      std::printf("Error: Could not write the file '%s'\n", (dir + scan.name).c_str());
      return 1;
    }
  }
  if (!write_file(dir + "INDEX", index)) {
    std::printf("Error: Could not write the file '%s'\n", (dir + "INDEX").c_str());
    return 1;
  }
  return 0;
}
