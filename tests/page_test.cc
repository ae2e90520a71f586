// The page's parts: round ticks, min/max decimation, the plot's points read
// from a data file as the table has them, and the page's markup.
#include "view/page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/index_format.h"
#include "convert/abscissa.h"
#include "convert/convert_entry.h"
#include "convert/convert_scan.h"
#include "convert/line_format.h"
#include "convert/samples.h"
#include "tests/harness.h"
#include "tests/page_check.h"
#include "tests/xml_check.h"
#include "util/messages.h"
#include "view/plot.h"
#include "view/svg.h"

namespace {

using folva::Decimation;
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

TEST(XmlCheck, RefusesWhatIsNotWellFormed) {
  const char* const good = "<!DOCTYPE html>\n<a x=\"1\" y='&amp;&#39;&#x4F;'><b/>t &lt; u</a>\n";
  std::string why;
  EXPECT_TRUE(folva_test::well_formed_xml(good, &why)) << why;
  const char* const bad[] = {
      "<a><b></a></b>",
      "<a>",
      "<a></a><b></b>",
      "<a x=1></a>",
      "<a x='1' x='2'/>",
      "<a>&nbsp;</a>",
      "<a>&</a>",
      "<a>1 < 2</a>",
      "<a x='<'/>",
      "text<a/>",
      "<a>\x01</a>",
      "<a>\xc3\xa9</a>",
      "<a><!-- c --></a>",
      "<a x='1'y='2'/>",
      "",
  };
  for (const char* text : bad) {
    EXPECT_FALSE(folva_test::well_formed_xml(text, &why)) << text;
  }
}

// What every page must be: well-formed markup that never opens a script.
void expect_safe_page(const std::string& html) {
  std::string why;
  EXPECT_TRUE(folva_test::well_formed_xml(html, &why)) << why;
  std::string lower = html;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  EXPECT_EQ(lower.find("<script"), std::string::npos);
}

bool refuse(void*, const char*, std::size_t) { return false; }

// A sink that keeps the page and the size of every chunk.
struct Collected {
  std::string page;
  std::vector<std::size_t> chunks;
};

bool collect(void* context, const char* data, std::size_t size) {
  auto* collected = static_cast<Collected*>(context);
  collected->page.append(data, size);
  collected->chunks.push_back(size);
  return true;
}

// The vertices of a path of the commands the scan's line uses (M once,
// then h, v and l, relative), in absolute device units; false when it holds
// anything else, a fraction among them.
bool path_vertices(const std::string& d, std::vector<std::pair<long, long>>* vertices) {
  std::size_t at = 0;
  long x = 0;
  long y = 0;
  const auto number = [&d, &at](long* value) {
    while (at < d.size() && d[at] == ' ') ++at;
    char* end = nullptr;
    *value = std::strtol(d.c_str() + at, &end, 10);
    const std::size_t used = static_cast<std::size_t>(end - (d.c_str() + at));
    at += used;
    return used > 0 && (at == d.size() || d[at] != '.');
  };
  while (at < d.size()) {
    const char command = d[at++];
    long a = 0;
    long b = 0;
    if (command == 'M' && vertices->empty()) {
      if (!number(&x) || !number(&y)) return false;
    } else if (command == 'h') {
      if (!number(&a)) return false;
      x += a;
    } else if (command == 'v') {
      if (!number(&a)) return false;
      y += a;
    } else if (command == 'l') {
      if (!number(&a) || !number(&b)) return false;
      x += a;
      y += b;
    } else {
      return false;
    }
    vertices->emplace_back(x, y);
  }
  return true;
}

// A scan of random columns, some empty: the line visits each column's
// lowest and highest row, in whole device units, and nothing else.
TEST(Svg, TheLineVisitsEveryColumnsExtremes) {
  std::uint64_t state = 99;
  const auto next = [&state]() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state >> 33);
  };
  for (const folva::PlotScale scale : {folva::PlotScale::kLinear, folva::PlotScale::kSquareRoot}) {
    Decimation plot;
    folva::start_decimation(0, 100000, folva::kPlotColumns, &plot);
    for (std::uint64_t h = 0; h < 100000; h += 1 + next() % 150) {
      folva::add_point(&plot, h, next() % 16776705);
    }
    const folva::IntensityAxis axis = folva::intensity_axis(plot.maximum, scale);
    std::vector<std::pair<long, long>> vertices;
    ASSERT_TRUE(path_vertices(folva::scan_path_data(plot, axis, 300), &vertices));
    // Each column's rows once, the columns from left to right.
    std::map<long, std::set<long>> expected;
    std::size_t count = 0;
    for (std::size_t c = 0; c < plot.columns.size(); ++c) {
      const PlotColumn& column = plot.columns[c];
      if (column.low > column.high) continue;
      for (const std::uint32_t v : {column.low, column.high}) {
        expected[static_cast<long>(c)].insert(300 - std::lround(folva::axis_share(axis, v) * 300));
      }
      count += expected[static_cast<long>(c)].size();
    }
    std::map<long, std::set<long>> seen;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      seen[vertices[i].first].insert(vertices[i].second);
      if (i > 0) {
        EXPECT_LE(vertices[i - 1].first, vertices[i].first);
      }
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(vertices.size(), count);
  }
}

TEST(Svg, AxesLeaveHeadroomAndTheRootScaleIsTheSample) {
  for (const std::uint32_t maximum : {1u, 3u, 1000u, 16776704u}) {
    const folva::IntensityAxis linear = folva::intensity_axis(maximum, folva::PlotScale::kLinear);
    const folva::IntensityAxis root = folva::intensity_axis(maximum, folva::PlotScale::kSquareRoot);
    EXPECT_NEAR(folva::axis_share(linear, maximum), 1 / 1.05, 1e-12);
    EXPECT_NEAR(folva::axis_share(root, maximum), 1 / 1.05, 1e-12);
    EXPECT_EQ(folva::axis_share(linear, 0), 0.0);
    EXPECT_EQ(folva::axis_share(root, 0), 0.0);
  }
  // On the square-root scale a sample's intensity stands at s/16: twice
  // the sample, twice the height.
  const folva::IntensityAxis root =
      folva::intensity_axis(folva::line_intensity(65535), folva::PlotScale::kSquareRoot);
  EXPECT_NEAR(folva::axis_share(root, 4096.0 * 4096.0) / folva::axis_share(root, 2048.0 * 2048.0),
              2.0, 1e-12);
  for (std::uint64_t n : {0u, 1u, 2u, 3u, 4095u, 4096u, 65535u}) {
    EXPECT_EQ(folva::square_root(static_cast<double>(n * n)), static_cast<double>(n));
  }
  EXPECT_NEAR(folva::square_root(2.0), 1.4142135623730951, 1e-15);
  EXPECT_NEAR(folva::square_root(0.25), 0.5, 1e-15);
  EXPECT_EQ(folva::square_root(-1.0), 0.0);
}

TEST(Svg, RootTicksAreSquaresOfRoundRoots) {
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

TEST(Svg, ThumbnailsMergeColumnsExactly) {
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

folva::PageEntry page_entry(int number, const std::string& name) {
  folva::PageEntry entry;
  entry.number = number;
  entry.name = name;
  entry.start_thousandths = 10000;
  entry.end_thousandths = 20010000;
  entry.step_thousandths = 1;
  entry.start = 10;
  entry.end = 20010;
  entry.lines = 20000000;
  entry.state = "ok";
  entry.tables = {{folva::page_table_name(name, folva::TableFormat::kClassic), false}};
  return entry;
}

// A scan of `points` points as an instrument gives it: 3 to 8 sharp peaks
// over a decaying background with counting noise, over the abscissas of
// page_entry (10 points a hundredth).
Decimation realistic_plot(std::uint64_t points, std::uint32_t seed) {
  const double n = static_cast<double>(points);
  std::uint64_t state = seed;
  const auto next = [&state]() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  const int peaks = 3 + static_cast<int>(next() * 6);
  std::vector<std::array<double, 3>> shape;  // position, height, width (in points)
  for (int k = 0; k < peaks; ++k) {
    shape.push_back({next() * n, 500 + next() * 60000, n * (0.0005 + next() * 0.002)});
  }
  Decimation plot;
  folva::start_decimation(1000, 1000 + points / 10, folva::kPlotColumns, &plot);
  for (std::uint64_t i = 0; i < points; ++i) {
    const double t = static_cast<double>(i);
    double counts = 300 * std::exp(-3 * t / n) + 40;
    for (const auto& p : shape) {
      const double u = (t - p[0]) / p[2];
      if (u > -30 && u < 30) counts += p[1] / (1 + u * u);
    }
    // Counting noise of about the square root of the counts.
    counts += (next() + next() + next() - 1.5) * 2 * std::sqrt(counts);
    const double sample = 16 * std::sqrt(counts < 0 ? 0 : counts);
    folva::add_point(
        &plot, 1000 + i / 10,
        folva::line_intensity(static_cast<std::uint16_t>(sample > 65535 ? 65535 : sample)));
  }
  return plot;
}

// A scan whose every column swings from 0 to the top.
Decimation swinging_plot() {
  Decimation plot;
  folva::start_decimation(0, 2000000000, folva::kPlotColumns, &plot);
  for (std::uint64_t h = 0; h < 2000000000; h += 100000) {
    folva::add_point(&plot, h,
                     (h / 100000) % 2 == 0 ? 0 : 16776704 - static_cast<std::uint32_t>(h / 1000));
  }
  return plot;
}

// Both views, the thumbnail and the facts of a 20-million-point scan: under
// 20 KB, about what one plot took before; even a scan that jumps or swings
// across the whole axis in every column stays under 32 KB.
TEST(PageSize, AnEntryStaysSmallHoweverLongItsScan) {
  const Decimation plot = realistic_plot(20000000, 1);
  ASSERT_EQ(plot.points, 20000000u);
  const folva::PageEntry entry = page_entry(1, "S20M");
  const std::size_t size =
      folva::page_section(entry, &plot).size() + folva::page_thumbnail(entry, &plot).size();
  EXPECT_LT(size, 20000u);
  std::printf("a 20-million-point entry: %zu bytes, section and thumbnail\n", size);

  // The most a column can cost: a short stroke at a random height, far
  // from the last.
  Decimation jumping;
  folva::start_decimation(0, 1000, folva::kPlotColumns, &jumping);
  std::uint32_t v = 1;
  for (std::uint64_t h = 0; h < 1000; ++h) {
    v = v * 1103515245u + 12345u;
    folva::add_point(&jumping, h, (v >> 8) % 16000000);
    folva::add_point(&jumping, h, (v >> 8) % 16000000 + 100000);
  }
  const Decimation swinging = swinging_plot();
  const Decimation* const worst_cases[] = {&jumping, &swinging};
  for (const Decimation* worst : worst_cases) {
    const std::size_t most =
        folva::page_section(entry, worst).size() + folva::page_thumbnail(entry, worst).size();
    EXPECT_LT(most, 32000u);
    std::printf("an entry that jumps or swings in every column: %zu bytes\n", most);
  }
}

// 300 scans of 2000 to 50000 points, two of them failed: under 6 MB, in
// chunks, and the links all lead somewhere.
TEST(PageSize, ThreeHundredEntriesStayUnderSixMegabytes) {
  std::vector<folva::PageEntry> entries;
  std::vector<Decimation> plots(300);
  std::vector<const Decimation*> drawn;
  for (int i = 1; i <= 300; ++i) {
    entries.push_back(page_entry(i, "SCAN" + std::to_string(i)));
    if (i == 17 || i == 250) {
      entries.back().state = "missing";
      entries.back().message = "Error: Could not open the file 'SCAN" + std::to_string(i) + "'";
      drawn.push_back(nullptr);
    } else {
      plots[static_cast<std::size_t>(i) - 1] =
          realistic_plot(2000 + static_cast<std::uint64_t>(i) * 160, static_cast<std::uint32_t>(i));
      drawn.push_back(&plots[static_cast<std::size_t>(i) - 1]);
    }
  }
  Collected out;
  folva::PageWriter page;
  page.sink = {collect, &out};
  ASSERT_TRUE(folva::write_page_text(&page, "big", 300, entries, drawn));
  EXPECT_LT(out.page.size(), 6000000u);
  std::printf("a page of 300 entries: %zu bytes\n", out.page.size());
  EXPECT_LT(*std::max_element(out.chunks.begin(), out.chunks.end()), folva::kPageChunkSize + 40000);
  EXPECT_EQ(std::count(out.chunks.begin(), out.chunks.end(), 0u), 0);
  expect_safe_page(out.page);
  const folva_test::PageFacts facts = folva_test::read_page_facts(out.page);
  EXPECT_EQ(folva_test::unresolved_links(facts, {}), "");
  EXPECT_EQ(facts.thumbnails, 298u);
  EXPECT_EQ(facts.summary,
            folva_test::expected_counts(300, 300, 298, 2) + ": 17 SCAN17, 250 SCAN250.");
}

TEST(Page, HostileNamesAndMessagesStayText) {
  const Decimation plot = swinging_plot();
  folva::PageEntry markup = page_entry(1, "<script>");
  folva::PageEntry lost = page_entry(2, "&\"'\x01\x1b<");
  lost.state = "missing";
  lost.message = "Error: Could not open the file '&\"'\x01\x1b<'";
  folva::PageEntry empty = page_entry(3, "EMPTY");
  empty.lines = 0;
  Collected out;
  folva::PageWriter page;
  page.sink = {collect, &out};
  ASSERT_TRUE(folva::write_page_text(&page, "scans <&>\"'\x7f", 9, {markup, lost, empty},
                                     {&plot, nullptr, nullptr}));

  const std::string& html = out.page;
  expect_safe_page(html);
  EXPECT_NE(html.find("<title>scans &lt;&amp;&gt;&quot;&#39;\\x7f: 3 of 9 entries</title>"),
            std::string::npos);
  EXPECT_NE(html.find(">&lt;script&gt;</span>"), std::string::npos);
  EXPECT_NE(html.find(">&amp;&quot;&#39;\\x01\\x1b&lt;</span>"), std::string::npos);
  EXPECT_NE(html.find("<p class=\"problem\">Error: Could not open the file "
                      "&#39;&amp;&quot;&#39;\\x01\\x1b&lt;&#39;</p>"),
            std::string::npos);
  EXPECT_NE(html.find("<td>10.000</td><td>20010.000</td><td>0.001</td><td>20000000</td>"),
            std::string::npos);
  // No table was there: the names stand bare.
  EXPECT_NE(html.find("Table: &lt;script&gt;.txt</span>"), std::string::npos);
  const folva_test::PageFacts facts = folva_test::read_page_facts(html);
  EXPECT_EQ(facts.summary, folva_test::expected_counts(3, 9, 1, 1) +
                               ": 2 &\"'\\x01\\x1b<; 1 with no lines to draw.");
  EXPECT_EQ(folva_test::unresolved_links(facts, {}), "");
  EXPECT_TRUE(facts.file_links.empty());
  EXPECT_EQ(facts.thumbnails, 1u);
  EXPECT_EQ(facts.linear_views, 1u);
  EXPECT_EQ(facts.root_views, 1u);
  EXPECT_NE(html.find(">16000000</span>"), std::string::npos);  // a tick of each view
  EXPECT_NE(html.find(">15000000</span>"), std::string::npos);
}

TEST(Page, TheTableIsLinkedWhenItExists) {
  Decimation plot;
  folva::start_decimation(1000, 2000, folva::kPlotColumns, &plot);
  folva::add_point(&plot, 1500, 7);
  const struct {
    std::string name;
    std::string link;
  } cases[] = {
      {"GOOD", "<a href=\"./GOOD.txt\">GOOD.txt</a>"},
      {"a b#?%&<", "<a href=\"./a%20b%23%3F%25%26%3C.txt\">a b#?%&amp;&lt;.txt</a>"},
      {"x:y", "<a href=\"./x%3Ay.txt\">x:y.txt</a>"},
  };
  for (const auto& c : cases) {
    folva::PageEntry entry = page_entry(4, c.name);
    entry.tables[0].exists = true;
    const std::string section = folva::page_section(entry, &plot);
    EXPECT_NE(section.find("Table: " + c.link), std::string::npos) << section;
    EXPECT_NE(section.find("<a href=\"#overview\">"), std::string::npos);
  }
  // The tables of several formats, in their order, each linked when there.
  folva::PageEntry entry = page_entry(4, "S");
  entry.tables = {{"S.xy", false}, {"S.csv", true}};
  EXPECT_NE(
      folva::page_section(entry, &plot).find("Tables: S.xy <a href=\"./S.csv\">S.csv</a></span>"),
      std::string::npos);
}

// The abscissa axis spans the printed abscissas that the columns cover: in
// a narrow range (0.001 to 0.010, printed 0.00 to 0.01) a tick stands over
// the points printed with its value, at the plot's left and right edges.
TEST(Page, TheAbscissaAxisSpansThePrintedAbscissas) {
  Decimation plot;
  folva::start_decimation(folva::round_hundredths(0.001), folva::round_hundredths(0.010),
                          folva::kPlotColumns, &plot);
  folva::add_point(&plot, 0, 100);
  folva::add_point(&plot, 1, 200);
  folva::PageEntry entry = page_entry(1, "NARROW");
  entry.start_thousandths = 1;
  entry.end_thousandths = 10;
  entry.start = 0.001;
  entry.end = 0.010;
  entry.lines = 9;
  const std::string html = folva::page_section(entry, &plot);
  EXPECT_NE(html.find("<span style=\"left:0.0%\">0.000</span>"), std::string::npos);
  EXPECT_NE(html.find("<span style=\"left:100.0%\">0.010</span>"), std::string::npos);
  EXPECT_NE(html.find("class=\"scan\" d=\"M0 "), std::string::npos);  // the first point
  EXPECT_NE(html.find("l999"), std::string::npos) << html;            // the last
}

// The label says where the largest value lies: the printed abscissas of
// the first column that holds it.
TEST(Page, TheLabelSaysWhereTheLargestLies) {
  const struct {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> points;  // hundredths, intensity
    std::uint64_t last;
    std::string where;
  } cases[] = {
      {{{1500, 0}, {1700, 0}}, 2000, "the largest, 0, at abscissa 15.00"},  // a scan of zeros
      // The last column also takes the right edge.
      {{{1000, 5}, {2000, 9}}, 2000, "the largest, 9, between abscissa 19.99 and 20.00"},
      {{{1000, 5}, {1502, 9}, {1504, 9}}, 6000, "the largest, 9, between abscissa 15.00 and 15.04"},
  };
  for (const auto& c : cases) {
    Decimation plot;
    folva::start_decimation(1000, c.last, folva::kPlotColumns, &plot);
    for (const auto& point : c.points) folva::add_point(&plot, point.first, point.second);
    const std::string section = folva::page_section(page_entry(1, "W"), &plot);
    EXPECT_NE(section.find(c.where + "\"><title>"), std::string::npos)
        << section.substr(section.find("the largest"), 80);
  }
}

TEST(Page, AFailedWriteIsReported) {
  folva::PageWriter page;
  page.sink = {refuse, nullptr};
  EXPECT_FALSE(folva::write_page_text(&page, "x", 0, {}, {}));
}

// The page mode run in a scratch directory: the working directory is
// changed for the call and restored afterwards.
struct PageRun {
  int status = -1;
  std::string out;
  std::string err;
};

PageRun write_page_in(const std::filesystem::path& dir, const std::vector<int>& numbers,
                      const std::vector<folva::TableFormat>& formats = {
                          folva::TableFormat::kClassic}) {
  PageRun run;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  folva::Catalogue catalogue;
  const folva::Failure read = folva::read_catalogue(&catalogue);
  if (!read.ok()) folva::print_failure({err, folva::kLineEnd}, read);
  run.status = read.ok() ? 0 : 1;
  if (run.status == 0) {
    run.status =
        folva::write_page(catalogue, numbers, formats, "run <1>", {err, folva::kLineEnd}, out);
  }
  std::filesystem::current_path(before);
  run.out = folva_test::stream_text(out);
  run.err = folva_test::stream_text(err);
  std::fclose(out);
  std::fclose(err);
  return run;
}

// Two good scans, a missing and a short data file, a step of 0 and names
// that are markup; the hostile names have no data files (they cannot be
// file names everywhere), so their messages show them too.
void write_fixture(const std::filesystem::path& dir) {
  using folva_test::sample_bytes;
  using folva_test::write_file;
  write_file(dir / "INDEX", folva_test::index_bytes({
                                {"GOOD", 10000, 20000, 10},
                                {"LOST", 10000, 60000, 20},
                                {"SHORT", 0, 1000, 1},
                                {"<script>", 0, 100, 10},
                                {std::string("&\"'\x01\\<>\x7f", 8), 0, 100, 10},
                                {"ZERO", 0, 100, 0},
                                {"PEAK", 5, 50005, 5},
                            }));
  write_file(dir / "GOOD", sample_bytes(folva_test::ramp(1000)));
  write_file(dir / "SHORT", sample_bytes(folva_test::ramp(999)));
  write_file(dir / "ZERO", sample_bytes(folva_test::ramp(10)));
  std::vector<std::uint16_t> peak(10000, 100);
  peak[6789] = 60000;
  write_file(dir / "PEAK", sample_bytes(peak));
}

#ifdef __linux__
// The page made on the workers is the page made on one thread, byte for
// byte, with entries plotted, missing, short and empty side by side.
TEST(PageMode, TheSameBytesOnOneCoreAndOnAll) {
  folva_test::ScratchDir dir;
  std::vector<folva_test::StoredEntry> entries;
  for (unsigned k = 0; k < 40; ++k) {
    const std::string name = "S" + std::to_string(k);
    entries.push_back({name, 10000, 10000 + 20u * (100u + 37u * k), 20});
    if (k % 7 == 3) continue;  // missing
    const std::size_t samples = k % 11 == 5 ? 50 : 100 + 37 * std::size_t{k};
    folva_test::write_file(dir.path / name, folva_test::sample_bytes(folva_test::ramp(samples)));
  }
  entries.push_back({"EMPTY", 10000, 10000, 20});
  folva_test::write_file(dir.path / "INDEX", folva_test::index_bytes(entries));
  std::string pages[2];
  for (const bool one_core : {false, true}) {
    folva_test::RunOptions options;
    options.args = {"--html"};
    options.one_core = one_core;
    const folva_test::RunResult result = folva_test::run_program(dir.path, options);
    EXPECT_EQ(result.status, 0) << result.err;
    pages[one_core] = folva_test::read_file(dir.path / "INDEX.html");
  }
  EXPECT_GT(pages[0].size(), 40000u);
  EXPECT_TRUE(pages[0] == pages[1]);
}
#endif

TEST(PageMode, EveryEntryWithItsPlotOrItsReason) {
  folva_test::ScratchDir dir;
  write_fixture(dir.path);
  const PageRun run = write_page_in(dir.path, {});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string("INDEX.html: 7 entries, 2 plotted") + folva::kLineEnd);
  EXPECT_EQ(run.err, "");
  const std::string html = folva_test::read_file(dir.path / "INDEX.html");
  expect_safe_page(html);
  EXPECT_EQ(folva_test::read_page_facts(html).thumbnails, 2u);
  EXPECT_NE(html.find("<title>run &lt;1&gt;: 7 entries</title>"), std::string::npos);
  EXPECT_NE(html.find("Error: Could not open the file &#39;LOST&#39;</p>"), std::string::npos);
  EXPECT_NE(html.find("Error: The file &#39;SHORT&#39; holds 999 samples, fewer than the 1000 "
                      "needed</p>"),
            std::string::npos);
  EXPECT_NE(html.find("has a step of 0 and never ends</p>"), std::string::npos);
  EXPECT_NE(html.find("<span class=\"name\">&lt;script&gt;</span>"), std::string::npos);
  EXPECT_NE(html.find("<span class=\"name\">&amp;&quot;&#39;\\x01\\x5c&lt;&gt;\\x7f</span>"),
            std::string::npos);
  for (const char* state : {">missing</td>", ">too short</td>", ">step 0</td>"}) {
    EXPECT_NE(html.find(state), std::string::npos) << state;
  }
  // The facts as --list prints them, from the stored thousandths.
  EXPECT_NE(html.find("<td>0.005</td><td>50.005</td><td>0.005</td><td>10000</td><td>ok</td>"),
            std::string::npos);
  // The single-sample peak keeps its height, 5 % below the top of its
  // axis (row 14 of 300), and the plot's label says where it stands.
  const std::string largest = std::to_string(folva::line_intensity(60000));
  EXPECT_NE(html.find("intensity on a linear scale from 0 to " + largest +
                      " against abscissa from 0.005 to 50.005; the largest, " + largest +
                      ", between abscissa 33.91 and 33.95\""),
            std::string::npos)
      << html.substr(html.find("aria-label", html.find("id=\"entry-7\"")), 200);
  const std::size_t peak = html.find("<path class=\"scan\" d=\"", html.find("id=\"entry-7\""));
  std::vector<std::pair<long, long>> vertices;
  ASSERT_TRUE(
      path_vertices(html.substr(peak + 22, html.find('"', peak + 22) - peak - 22), &vertices));
  long top = 300;
  for (const auto& vertex : vertices) top = std::min(top, vertex.second);
  EXPECT_EQ(top, 14);
  EXPECT_EQ(folva_test::list_dir(dir.path),
            (std::vector<std::string>{"GOOD", "INDEX", "INDEX.html", "PEAK", "SHORT", "ZERO"}));
}

// The page's structure on catalogues of every kind: the overview's counts,
// a thumbnail and two views for each plot, links that all lead to an id of
// the page or to a table that is there, and markup that stays markup.
TEST(PageMode, TheOverviewAndTheLinksHoldOnEveryCatalogue) {
  using folva_test::StoredEntry;
  const std::string ramp = folva_test::sample_bytes(folva_test::ramp(5000));
  const struct {
    const char* what;
    std::vector<StoredEntry> entries;
    std::vector<std::string> data;    // data files written, with `ramp`
    std::vector<std::string> tables;  // tables already there
    std::size_t plotted;
    std::string failed;  // the overview's list of failed entries
    std::vector<folva::TableFormat> formats = {folva::TableFormat::kClassic};
  } cases[] = {
      {"every entry plotted",
       {{"A", 10000, 20000, 10}, {"B", 0, 5000, 1}, {"C", 100, 200, 25}},
       {"A", "B", "C"},
       {"A.txt", "C.txt"},
       3,
       "."},
      {"some failing",
       {{"A", 10000, 20000, 10}, {"LOST", 0, 100, 10}, {"SHORT", 0, 6000, 1}, {"Z", 0, 10, 0}},
       {"A", "SHORT", "Z"},
       {"LOST.txt"},
       1,
       ": 2 LOST, 3 SHORT, 4 Z."},
      {"one entry", {{"ONE", 0, 100, 1}}, {"ONE"}, {}, 1, "."},
      {"the tables of --format",
       {{"A", 10000, 20000, 10}, {"B", 0, 5000, 1}},
       {"A", "B"},
       {"A.txt", "A.csv", "B.xy"},
       2,
       ".",
       {folva::TableFormat::kXy, folva::TableFormat::kCsv}},
      {"0 and 1 points",
       {{"NONE", 500, 500, 10}, {"SINGLE", 500, 501, 10}},
       {"NONE", "SINGLE"},
       {},
       1,
       "; 1 with no lines to draw."},
      {"hostile names",
       {{"<b>&", 0, 100, 10},
        {"a%#&=;", 0, 100, 10},
        {std::string("\"'\x01\\<>\x7f ", 8), 0, 10, 1}},
       {"a%#&=;"},
       {"a%#&=;.txt"},
       1,
       ": 1 <b>&, 3 \"'\\x01\\x5c<>\\x7f."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folva_test::ScratchDir dir;
    folva_test::write_file(dir.path / "INDEX", folva_test::index_bytes(c.entries));
    for (const std::string& name : c.data) folva_test::write_file(dir.path / name, ramp);
    for (const std::string& name : c.tables) folva_test::write_file(dir.path / name, "table");
    const PageRun run = write_page_in(dir.path, {}, c.formats);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "INDEX.html: " + std::to_string(c.entries.size()) + " entries, " +
                           std::to_string(c.plotted) + " plotted" + folva::kLineEnd);
    const std::string html = folva_test::read_file(dir.path / "INDEX.html");
    expect_safe_page(html);
    const folva_test::PageFacts facts = folva_test::read_page_facts(html);
    const std::size_t failed = folva_test::count_of(c.failed, ", ") + (c.failed[0] == ':');
    EXPECT_EQ(facts.summary,
              folva_test::expected_counts(c.entries.size(), static_cast<long>(c.entries.size()),
                                          c.plotted, failed) +
                  c.failed);
    EXPECT_EQ(facts.sections, c.entries.size());
    EXPECT_EQ(facts.thumbnails, c.plotted);
    EXPECT_EQ(facts.linear_views, c.plotted);
    EXPECT_EQ(facts.root_views, c.plotted);
    const std::vector<std::string> listed = folva_test::list_dir(dir.path);
    EXPECT_EQ(folva_test::unresolved_links(facts, {listed.begin(), listed.end()}), "");
    // Every table of the formats asked for that is there is linked.
    std::size_t linked = 0;
    for (const std::string& table : c.tables) {
      for (const folva::TableFormat format : c.formats) {
        const std::string extension = folva::table_extension(format);
        linked += folva_test::ends_with(table, extension) &&
                  std::count(table.begin(), table.end(), '.') == 1;
      }
    }
    EXPECT_EQ(facts.file_links.size(), linked);
    // Each section is reached from its thumbnail or the failed list, and
    // leads back to the overview.
    for (std::size_t k = 1; k <= c.entries.size(); ++k) {
      EXPECT_GE(std::count(facts.fragment_links.begin(), facts.fragment_links.end(),
                           "entry-" + std::to_string(k)),
                1);
    }
    EXPECT_EQ(std::count(facts.fragment_links.begin(), facts.fragment_links.end(), "overview"),
              static_cast<long>(c.entries.size()));
  }
}

// With an output directory the page and the tables are there, and the
// page links the tables it finds beside itself, not beside the data.
TEST(PageMode, TheTablesAreLookedForBesideThePage) {
  folva_test::ScratchDir dir;
  std::filesystem::create_directory(dir.path / "scans");
  write_fixture(dir.path / "scans");
  folva_test::write_file(dir.path / "scans" / "GOOD.txt", "beside the data");
  folva_test::write_file(dir.path / "scans" / "PEAK.txt", "beside the data");
  std::filesystem::create_directory(dir.path / "out");
  folva_test::write_file(dir.path / "out" / "PEAK.txt", "beside the page");
  const folva_test::RunResult result =
      folva_test::run_with_args(dir.path, {"-C", "scans", "-o", "../out", "--html"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string html = folva_test::read_file(dir.path / "out" / "INDEX.html");
  const folva_test::PageFacts facts = folva_test::read_page_facts(html);
  EXPECT_EQ(facts.file_links, std::vector<std::string>{"./PEAK.txt"});
  EXPECT_NE(html.find("Table: GOOD.txt</span>"), std::string::npos);
}

// A table name that is another entry's data file (entries X and X.txt, and
// X.csv with --format csv) is never written by a conversion, so the page
// does not link that data file as the entry's table.
TEST(PageMode, ADataFileIsNotLinkedAsATable) {
  folva_test::ScratchDir dir;
  folva_test::write_file(dir.path / "INDEX", folva_test::index_bytes({
                                                 {"X", 0, 100, 10},
                                                 {"X.txt", 0, 100, 10},
                                                 {"X.csv", 0, 100, 10},
                                             }));
  for (const char* name : {"X", "X.txt", "X.csv", "X.txt.txt"}) {
    folva_test::write_file(dir.path / name, folva_test::sample_bytes(folva_test::ramp(10)));
  }
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> links;
  };
  const std::vector<Case> cases = {
      {{"--html"}, {"./X.txt.txt"}},
      {{"-f", "csv,classic", "--html"}, {"./X.txt.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const folva_test::RunResult result = folva_test::run_with_args(dir.path, c.args);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string html = folva_test::read_file(dir.path / "INDEX.html");
    EXPECT_EQ(folva_test::read_page_facts(html).file_links, c.links);
  }
}

TEST(PageMode, TheGivenEntriesInTheirOrder) {
  folva_test::ScratchDir dir;
  write_fixture(dir.path);
  const PageRun run = write_page_in(dir.path, {7, 2});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string("INDEX.html: 2 entries, 1 plotted") + folva::kLineEnd);
  const std::string html = folva_test::read_file(dir.path / "INDEX.html");
  EXPECT_NE(html.find("<title>run &lt;1&gt;: 2 of 7 entries</title>"), std::string::npos);
  const std::size_t peak = html.find("id=\"entry-7\"");
  const std::size_t lost = html.find("id=\"entry-2\"");
  ASSERT_NE(peak, std::string::npos);
  ASSERT_NE(lost, std::string::npos);
  EXPECT_LT(peak, lost);
  EXPECT_EQ(folva_test::count_of(html, "<section"), 2u);
}

TEST(PageMode, APageThatCannotBeWrittenLeavesNothing) {
  // A directory where the page would go: the page cannot replace it.
  folva_test::ScratchDir dir;
  write_fixture(dir.path);
  std::filesystem::create_directory(dir.path / "INDEX.html");
  folva_test::write_file(dir.path / "INDEX.html" / "kept", "x");
  const PageRun run = write_page_in(dir.path, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("Error: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("'INDEX.html'"), std::string::npos) << run.err;
  EXPECT_EQ(folva_test::list_dir(dir.path),
            (std::vector<std::string>{"GOOD", "INDEX", "INDEX.html", "PEAK", "SHORT", "ZERO"}));
  EXPECT_EQ(folva_test::read_file(dir.path / "INDEX.html" / "kept"), "x");
}

TEST(PageMode, AnOlderPageIsReplacedWhole) {
  folva_test::ScratchDir dir;
  write_fixture(dir.path);
  folva_test::write_file(dir.path / "INDEX.html", std::string(1000000, 'x'));
  const PageRun run = write_page_in(dir.path, {1});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string html = folva_test::read_file(dir.path / "INDEX.html");
  expect_safe_page(html);
  EXPECT_EQ(html.find('x' + std::string(10, 'x')), std::string::npos);
}

// The page mode through the built program's command line.
struct CommandCase {
  std::vector<std::string> args;
  bool with_index;
  int status;
  std::string out;  // lines ended with "\n", the platform's line end in the program
  bool page;        // INDEX.html is written
};

TEST(PageMode, FromTheCommandLine) {
  const CommandCase cases[] = {
      {{"--html"}, true, 0, "INDEX.html: 7 entries, 2 plotted\n", true},
      {{"--html", "7", "1-2", "7"}, true, 0, "INDEX.html: 3 entries, 2 plotted\n", true},
      // The page names the tables of --format, and writes none.
      {{"--html", "-f", "xy,csv", "1-2"}, true, 0, "INDEX.html: 2 entries, 1 plotted\n", true},
      {{"--html", "8"}, true, 2, "", false},  // beyond the catalogue: a usage error
      {{"--html"}, false, 1, "", false},      // no INDEX
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
    folva_test::ScratchDir dir;
    write_fixture(dir.path);
    if (!c.with_index) std::filesystem::remove(dir.path / "INDEX");
    const folva_test::RunResult result = folva_test::run_with_args(dir.path, c.args);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, folva_test::with_line_end(c.out, folva::kLineEnd));
    const bool page = std::filesystem::exists(dir.path / "INDEX.html");
    EXPECT_EQ(page, c.page);
    if (page) {
      const std::string html = folva_test::read_file(dir.path / "INDEX.html");
      expect_safe_page(html);
      EXPECT_NE(html.find("Error: Could not open the file &#39;LOST&#39;</p>"), std::string::npos);
      const bool formats = c.args.size() > 1 && c.args[1] == "-f";
      EXPECT_EQ(html.find("Tables: GOOD.xy GOOD.csv</span>") != std::string::npos, formats);
      EXPECT_EQ(html.find("Table: GOOD.txt</span>") != std::string::npos, !formats);
    } else {
      // (Under Wine, standard error may also hold Wine's notices.)
      EXPECT_NE(result.err.find(c.status == 2 ? "folva: " : "Error: "), std::string::npos)
          << result.err;
    }
  }
}

}  // namespace
