// The line formatter alone, in nanoseconds per line, against snprintf with
// the same format, on runs of abscissas in steps of 0.001 of three sizes;
// the xy, xye, csv, gsas and cif lines on the same runs; and the line count's
// pre-pass over the same kind of range.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "convert/abscissa.h"
#include "convert/convert_entry.h"
#include "convert/convert_scan.h"
#include "convert/line_format.h"
#include "convert/samples.h"
#include "convert/table_format.h"

namespace {

constexpr std::size_t kLines = std::size_t{1} << 16;

struct Line {
  double x;
  std::uint16_t sample;
};

// x accumulated from `start` as the conversion does, samples from a small
// fixed pseudo-random sequence with at most `sample_bits` bits.
std::vector<Line> lines_from(double start, double step, int sample_bits) {
  std::vector<Line> lines(kLines);
  std::uint32_t state = 2024;
  double x = start;
  for (Line& line : lines) {
    state = state * 1664525u + 1013904223u;
    line = {x, static_cast<std::uint16_t>(state >> (32 - sample_bits))};
    x += step;
  }
  return lines;
}

struct Sequence {
  double start;
  int sample_bits;
};
// Abscissas below 100 with intensities of up to five digits; five-digit
// abscissas; and the widest lines, above 4 million with eight-digit
// intensities.
constexpr Sequence kSmall = {10.0, 12};
constexpr Sequence kThousands = {15000.0, 12};
constexpr Sequence kWidest = {4294900.0, 16};
constexpr double kStep = 0.001;

void set_counters(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLines));
  state.counters["ns_per_line"] = benchmark::Counter(
      static_cast<double>(kLines),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// What the conversion runs: format_lines over the samples of whole blocks.
void BM_FormatLines(benchmark::State& state, Sequence sequence) {
  const std::vector<Line> lines = lines_from(sequence.start, kStep, sequence.sample_bits);
  std::vector<unsigned char> samples;
  for (const Line& line : lines) {
    samples.push_back(static_cast<unsigned char>(line.sample & 0xff));
    samples.push_back(static_cast<unsigned char>(line.sample >> 8));
  }
  std::vector<char> buffer(kLines * folva::kMaxLineSize);
  for (auto _ : state) {
    double x = sequence.start;
    char* p = folva::format_lines(buffer.data(), &x, kStep, samples.data(), kLines);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  set_counters(state);
}

// One line at a time, with no state kept between the lines.
void BM_FormatLine(benchmark::State& state, Sequence sequence) {
  const std::vector<Line> lines = lines_from(sequence.start, kStep, sequence.sample_bits);
  std::vector<char> buffer(kLines * folva::kMaxLineSize);
  for (auto _ : state) {
    char* p = buffer.data();
    for (const Line& line : lines) p = folva::format_line(p, line.x, line.sample);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  set_counters(state);
}

void BM_Snprintf(benchmark::State& state, Sequence sequence) {
  const std::vector<Line> lines = lines_from(sequence.start, kStep, sequence.sample_bits);
  std::vector<char> buffer(kLines * 32);
  for (auto _ : state) {
    char* p = buffer.data();
    for (const Line& line : lines) {
      const double s = line.sample;
      p += std::snprintf(p, 32, "%6.2f\t%6.0f\r\n", line.x, s * s * 0.00390625);
    }
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  set_counters(state);
}

// The exact formats' lines, as the conversion writes them (the abscissa
// start + k*step from the thousandths).
void BM_FormatTableLines(benchmark::State& state, Sequence sequence, folva::TableFormat format) {
  const std::vector<Line> lines = lines_from(sequence.start, kStep, sequence.sample_bits);
  std::vector<unsigned char> samples;
  for (const Line& line : lines) {
    samples.push_back(static_cast<unsigned char>(line.sample & 0xff));
    samples.push_back(static_cast<unsigned char>(line.sample >> 8));
  }
  folva::IndexEntry entry;
  entry.start = sequence.start;
  entry.step = kStep;
  entry.start_thousandths = static_cast<std::uint32_t>(sequence.start * 1000);
  entry.step_thousandths = 1;
  std::vector<char> buffer(kLines * folva::table_line_room(format));
  for (auto _ : state) {
    folva::LinePosition at = folva::first_line_position(entry);
    char* p = folva::format_table_lines(buffer.data(), format, entry, &at, samples.data(), kLines);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  set_counters(state);
}

void BM_CountLines(benchmark::State& state) {
  const folva::IndexEntry entry{"N", 10.0, 10.0 + kStep * kLines, kStep};
  for (auto _ : state) {
    std::uint64_t lines = 0;
    benchmark::DoNotOptimize(folva::count_lines(entry, &lines));
    benchmark::DoNotOptimize(lines);
  }
  set_counters(state);
}

}  // namespace

BENCHMARK_CAPTURE(BM_FormatLines, small, kSmall);
BENCHMARK_CAPTURE(BM_FormatLines, thousands, kThousands);
BENCHMARK_CAPTURE(BM_FormatLines, widest, kWidest);
BENCHMARK_CAPTURE(BM_FormatLine, small, kSmall);
BENCHMARK_CAPTURE(BM_FormatLine, thousands, kThousands);
BENCHMARK_CAPTURE(BM_FormatLine, widest, kWidest);
BENCHMARK_CAPTURE(BM_Snprintf, small, kSmall);
BENCHMARK_CAPTURE(BM_Snprintf, thousands, kThousands);
BENCHMARK_CAPTURE(BM_Snprintf, widest, kWidest);
BENCHMARK_CAPTURE(BM_FormatTableLines, xy_small, kSmall, folva::TableFormat::kXy);
BENCHMARK_CAPTURE(BM_FormatTableLines, xy_widest, kWidest, folva::TableFormat::kXy);
BENCHMARK_CAPTURE(BM_FormatTableLines, xye_small, kSmall, folva::TableFormat::kXye);
BENCHMARK_CAPTURE(BM_FormatTableLines, csv_small, kSmall, folva::TableFormat::kCsv);
BENCHMARK_CAPTURE(BM_FormatTableLines, gsas_small, kSmall, folva::TableFormat::kGsas);
BENCHMARK_CAPTURE(BM_FormatTableLines, gsas_widest, kWidest, folva::TableFormat::kGsas);
BENCHMARK_CAPTURE(BM_FormatTableLines, cif_small, kSmall, folva::TableFormat::kCif);
BENCHMARK_CAPTURE(BM_FormatTableLines, cif_widest, kWidest, folva::TableFormat::kCif);
BENCHMARK(BM_CountLines);

BENCHMARK_MAIN();
