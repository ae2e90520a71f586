// The plot's parts (view/plot): round ticks for the axes, the square-root
// view's ticks, min/max decimation and its merging for the thumbnails, and
// the plot's points read from a data file as the table has them.
#include "view/plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/index_format.h"
#include "convert/abscissa.h"
#include "convert/line_format.h"
#include "tests/harness.h"
#include "util/failure.h"
#include "view/svg.h"

namespace {

using folva::Decimation;
using folva::PlotColumn;
using folva::Tick;

using folva::PlotColumn;
using folva::Tick;

struct TickCase {
  double low;
  double high;
  int most;
  std::vector<std::string> labels;
};

TEST(Ticks, RoundStepsCoverTheRangeWithExactLabels) {
  const TickCase cases[] = {
      {0, 100, 8, {"0", "20", "40", "60", "80", "100"}},
      {20, 119.95, 8, {"20", "40", "60", "80", "100"}},
      {0, 1, 8, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
      // 0.3 / 0.05 is not exactly 6 in doubles; the end tick stays.
      {0.1, 0.3, 8, {"0.10", "0.15", "0.20", "0.25", "0.30"}},
      {0, 16776704, 5, {"0", "5000000", "10000000", "15000000"}},
      {10, 20010, 8, {"5000", "10000", "15000", "20000"}},
      {-1.5, 1.5, 8, {"-1.5", "-1.0", "-0.5", "0.0", "0.5", "1.0", "1.5"}},
      {1, 1.001, 8, {"1.0000", "1.0002", "1.0004", "1.0006", "1.0008", "1.0010"}},
      {4294000, 4294967.295, 8, {"4294000", "4294200", "4294400", "4294600", "4294800"}},
      {0, 1, 1, {"0", "1"}},
      {0.07, 0.09, 1, {"0.08"}},  // narrower than two steps: a single tick
      {5, 5, 8, {}},
      {5, 4, 8, {}},
      {0, std::strtod("nan", nullptr), 8, {}},
      {0, 10, 0, {}},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
    const std::vector<Tick> ticks = folva::choose_ticks(c.low, c.high, c.most);
    std::vector<std::string> labels;
    for (const Tick& tick : ticks) {
      labels.push_back(tick.label);
      // The position is the double nearest the label's decimal value.
      EXPECT_EQ(tick.value, std::strtod(tick.label.c_str(), nullptr)) << tick.label;
    }
    EXPECT_EQ(labels, c.labels);
  }
}

TEST(Ticks, AnyRangeGetsRoundTicksInsideIt) {
  // Ranges of every scale an axis meets: thousandths up to the largest
  // abscissa, and intensities from 1 to the largest.
  std::uint64_t state = 12345;
  const auto next = [&state]() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state >> 32);
  };
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t a = next() >> (next() % 32);
    const std::uint32_t b = next() >> (next() % 32);
    if (a == b) continue;
    const double low = (a < b ? a : b) / 1000.0;
    const double high = (a < b ? b : a) / 1000.0;
    const int most = 1 + static_cast<int>(next() % 10);
    const std::vector<Tick> ticks = folva::choose_ticks(low, high, most);
    SCOPED_TRACE(std::to_string(low) + " to " + std::to_string(high));
    ASSERT_LE(ticks.size(), static_cast<std::size_t>(most) + 1);
    if (ticks.empty()) continue;  // a range narrower than any step that fits
    for (const Tick& tick : ticks) {
      // Inside the range, but for the last bits of a double.
      EXPECT_GE(tick.value, low - low * 1e-12);
      EXPECT_LE(tick.value, high + high * 1e-12);
      EXPECT_EQ(tick.value, std::strtod(tick.label.c_str(), nullptr)) << tick.label;
    }
    if (ticks.size() < 2) continue;
    // The step's significant digit is 1, 2 or 5, and a smaller round step
    // would have given too many intervals.
    double step = ticks[1].value - ticks[0].value;
    double scale = 1;
    while (step * scale < 1 - 1e-6) scale *= 10;
    while (step * scale >= 10 - 1e-6) scale /= 10;
    const double digit = step * scale;
    EXPECT_TRUE(std::abs(digit - 1) < 1e-6 || std::abs(digit - 2) < 1e-6 ||
                std::abs(digit - 5) < 1e-6)
        << step;
    const double smaller = digit < 1.5 ? step / 2 : digit < 3 ? step / 2 : step * 2 / 5;
    EXPECT_GT((high - low) / smaller, most - 1) << step;
  }
}

// The square-root view's ticks: the squares of round roots up to the top.
TEST(Ticks, RootTicksAreSquaresOfRoundRoots) {
  const struct {
    double top;
    std::vector<std::string> labels;
  } cases[] = {
      {4300, {"0", "1000000", "4000000", "9000000", "16000000"}},
      {1.8, {"0.00", "0.25", "1.00", "2.25"}},
      {105, {"0", "400", "1600", "3600", "6400", "10000"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> labels;
    for (const Tick& tick : folva::choose_square_ticks(c.top, 5)) {
      labels.push_back(tick.label);
      EXPECT_EQ(tick.value, std::strtod(tick.label.c_str(), nullptr));
    }
    EXPECT_EQ(labels, c.labels) << c.top;
  }
}

// The columns of a decimation, as (low, high) pairs; empty columns as (-1, -1).
std::vector<std::pair<long, long>> column_pairs(const Decimation& plot) {
  std::vector<std::pair<long, long>> pairs;
  for (const PlotColumn& c : plot.columns) {
    pairs.emplace_back(c.low > c.high ? -1 : static_cast<long>(c.low),
                       c.low > c.high ? -1 : static_cast<long>(c.high));
  }
  return pairs;
}

TEST(Decimation, EveryColumnKeepsItsLowestAndHighestPoint) {
  // 10000 points of 10 over 100 columns, with a one-sample peak and a
  // one-sample dip: both survive at full size in their columns.
  Decimation plot;
  folva::start_decimation(0, 9999, 100, &plot);
  for (std::uint64_t h = 0; h < 10000; ++h) {
    folva::add_point(&plot, h, h == 4321 ? 5000 : h == 777 ? 0 : 10);
  }
  EXPECT_EQ(plot.points, 10000u);
  EXPECT_EQ(plot.maximum, 5000u);
  const auto pairs = column_pairs(plot);
  ASSERT_EQ(pairs.size(), 100u);
  for (std::size_t c = 0; c < pairs.size(); ++c) {
    const long low = c == 7 ? 0 : 10;
    const long high = c == 43 ? 5000 : 10;
    EXPECT_EQ(pairs[c], std::make_pair(low, high)) << "column " << c;
  }
}

TEST(Decimation, FewPointsLandInTheirOwnColumnsAndTheEndsAreKept) {
  Decimation plot;
  folva::start_decimation(2000, 12000, 1000, &plot);
  folva::add_point(&plot, 2000, 3);
  folva::add_point(&plot, 7000, 4);
  folva::add_point(&plot, 12000, 5);  // the right edge: the last column
  folva::add_point(&plot, 12005, 6);  // a rounding beyond it still counts there
  const auto pairs = column_pairs(plot);
  EXPECT_EQ(pairs[0], std::make_pair(3L, 3L));
  EXPECT_EQ(pairs[500], std::make_pair(4L, 4L));
  EXPECT_EQ(pairs[999], std::make_pair(5L, 6L));
  EXPECT_EQ(std::count(pairs.begin(), pairs.end(), std::make_pair(-1L, -1L)), 997);
}

TEST(Decimation, ThumbnailsMergeColumnsExactly) {
  // Decimating at 125 columns directly gives what merging 8 of 1000 gives.
  Decimation fine;
  Decimation coarse;
  folva::start_decimation(1234, 98765, folva::kPlotColumns, &fine);
  folva::start_decimation(1234, 98765, folva::kPlotColumns / 8, &coarse);
  std::uint32_t v = 7;
  for (std::uint64_t h = 1234; h <= 98765; h += 3) {
    v = v * 1103515245u + 12345u;
    folva::add_point(&fine, h, v >> 8);
    folva::add_point(&coarse, h, v >> 8);
  }
  const Decimation merged = folva::merged_columns(fine, 8);
  EXPECT_EQ(column_pairs(merged), column_pairs(coarse));
  EXPECT_EQ(merged.maximum, coarse.maximum);
  EXPECT_EQ(merged.points, coarse.points);
}

// The table's lines for an entry, as format_lines writes them, read back as
// (hundredths, intensity) points.
void decimate_table(const folva::IndexEntry& entry, const std::string& samples, std::uint64_t lines,
                    Decimation* plot) {
  std::vector<char> text(lines * folva::kMaxLineSize);
  double x = entry.start;
  char* end = folva::format_lines(text.data(), &x, entry.step,
                                  reinterpret_cast<const unsigned char*>(samples.data()),
                                  static_cast<std::size_t>(lines));
  const std::string table(text.data(), static_cast<std::size_t>(end - text.data()));
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < lines; ++i) {
    const std::size_t tab = table.find('\t', at);
    const std::size_t eol = table.find("\r\n", tab);
    std::string abscissa = table.substr(at, tab - at);
    abscissa.erase(std::remove(abscissa.begin(), abscissa.end(), ' '), abscissa.end());
    abscissa.erase(abscissa.find('.'), 1);
    folva::add_point(plot, std::stoull(abscissa),
                     static_cast<std::uint32_t>(std::stoul(table.substr(tab + 1, eol - tab - 1))));
    at = eol + 2;
  }
}

struct ScanCase {
  std::uint32_t start, end, step;  // thousandths
  std::size_t columns;
  std::uint64_t lines;
};

TEST(CollectPlot, ThePointsAreTheTablesValues) {
  const ScanCase cases[] = {
      // A step of 0.005 puts many abscissas on a tie of the second decimal,
      // and 333 columns over 700 lines put points on the columns' edges.
      {1005, 4505, 5, 333, 700},
      // A column for every printed value, and a point on every tie: many
      // land on the least double that prints the next value.
      {5, 50005, 5, 5000, 10000},
      {10000, 30000, 1, 1000, 20000},  // 20 points a column
      {20000, 21000, 50, 1000, 20},    // fewer points than columns
      {5000, 5001, 1, 1000, 1},
      {5000, 5004, 1, 1000, 4},  // one printed abscissa for the whole range
      // Abscissas near the largest: wide binades, sums rounded coarsely.
      {4294000000u, 4294967295u, 9973, 1000, 97},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " step " + std::to_string(c.step));
    folva::IndexEntry entry;
    entry.name = "SCAN";
    entry.start = c.start / 1000.0;
    entry.end = c.end / 1000.0;
    entry.step = c.step / 1000.0;
    std::uint64_t lines = 0;
    ASSERT_TRUE(folva::count_lines(entry, &lines));
    ASSERT_EQ(lines, c.lines);
    // One sample more than needed, a peak, and blocks of 64 across the range.
    std::vector<std::uint16_t> samples = folva_test::ramp(lines + 1);
    samples[lines / 2] = 65535;
    const std::string bytes = folva_test::sample_bytes(samples);

    const std::uint64_t first = folva::round_hundredths(entry.start);
    const std::uint64_t last = folva::round_hundredths(entry.end);
    Decimation expected;
    folva::start_decimation(first, last, c.columns, &expected);
    decimate_table(entry, bytes, lines, &expected);

    folva_test::ScratchDir dir;
    const auto path = dir.path / "SCAN";
    folva_test::write_file(path, bytes);
    std::FILE* data = std::fopen(path.string().c_str(), "rb");
    ASSERT_NE(data, nullptr);
    Decimation plot;
    folva::start_decimation(first, last, c.columns, &plot);
    EXPECT_EQ(folva::collect_plot(entry, lines, data, &plot).kind, folva::FailureKind::kNone);
    std::fclose(data);
    EXPECT_EQ(plot.points, lines);
    EXPECT_EQ(plot.maximum, folva::line_intensity(65535));
    EXPECT_EQ(column_pairs(plot), column_pairs(expected));
  }
}

TEST(CollectPlot, AShortFileIsAReasonNotACrash) {
  folva::IndexEntry entry;
  entry.start = 0;
  entry.end = 10;
  entry.step = 0.01;
  folva_test::ScratchDir dir;
  const auto path = dir.path / "SHORT";
  folva_test::write_file(path, folva_test::sample_bytes(folva_test::ramp(999)));
  std::FILE* data = std::fopen(path.string().c_str(), "rb");
  ASSERT_NE(data, nullptr);
  Decimation plot;
  folva::start_decimation(0, 1000, folva::kPlotColumns, &plot);
  EXPECT_EQ(folva::collect_plot(entry, 1000, data, &plot).kind, folva::FailureKind::kEndedEarly);
  std::fclose(data);
}

}  // namespace
