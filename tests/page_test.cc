// The page's parts: round ticks, min/max decimation, the plot's points read
// from a data file as the table has them, and the page's markup.
#include "view/page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
    EXPECT_EQ(folva::collect_plot(entry, lines, data, &plot), folva::ConvertStatus::kDone);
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
  EXPECT_EQ(folva::collect_plot(entry, 1000, data, &plot), folva::ConvertStatus::kDataShort);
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

// A scan whose every column swings from 0 to the top: the largest SVG.
Decimation worst_case_plot() {
  Decimation plot;
  folva::start_decimation(0, 2000000000, folva::kPlotColumns, &plot);
  for (std::uint64_t h = 0; h < 2000000000; h += 100000) {
    folva::add_point(&plot, h,
                     (h / 100000) % 2 == 0 ? 0 : 16776704 - static_cast<std::uint32_t>(h / 1000));
  }
  return plot;
}

folva::PageEntry page_entry(int number, const std::string& name, const Decimation* plot) {
  folva::PageEntry entry;
  entry.number = number;
  entry.name = name;
  entry.start_thousandths = 0;
  entry.end_thousandths = 20000000;
  entry.step_thousandths = 1;
  entry.start = 0;
  entry.end = 20000;
  entry.lines = 20000000;
  entry.state = "ok";
  entry.plot = plot;
  return entry;
}

TEST(Page, HostileNamesAndMessagesStayText) {
  const Decimation plot = worst_case_plot();
  Collected out;
  folva::PageWriter page;
  page.sink = {collect, &out};
  folva::begin_page(&page, "scans <&>\"'\x7f", 3, 9);
  folva::write_page_entry(&page, page_entry(1, "<script>", &plot));
  folva::PageEntry lost = page_entry(2, "&\"'\x01\x1b<", nullptr);
  lost.state = "missing";
  lost.message = "Error: Could not open the file '&\"'\x01\x1b<'";
  folva::write_page_entry(&page, lost);
  folva::PageEntry empty = page_entry(3, "EMPTY", nullptr);
  empty.lines = 0;
  folva::write_page_entry(&page, empty);
  ASSERT_TRUE(folva::end_page(&page));

  const std::string& html = out.page;
  expect_safe_page(html);
  EXPECT_NE(html.find("<title>scans &lt;&amp;&gt;&quot;&#39;\\x7f: 3 of 9 entries</title>"),
            std::string::npos);
  EXPECT_NE(html.find(">&lt;script&gt;</span>"), std::string::npos);
  EXPECT_NE(html.find(">&amp;&quot;&#39;\\x01\\x1b&lt;</span>"), std::string::npos);
  EXPECT_NE(html.find("<p class=\"problem\">Error: Could not open the file "
                      "&#39;&amp;&quot;&#39;\\x01\\x1b&lt;&#39;</p>"),
            std::string::npos);
  EXPECT_NE(html.find("<td>0.000</td><td>20000.000</td><td>0.001</td><td>20000000</td>"),
            std::string::npos);
  EXPECT_EQ(std::count(out.chunks.begin(), out.chunks.end(), 0u), 0);

  // One SVG, and it stays small although every column holds a full swing.
  const std::size_t svg = html.find("<svg");
  ASSERT_NE(svg, std::string::npos);
  EXPECT_EQ(html.find("<svg", svg + 1), std::string::npos);
  const std::size_t svg_end = html.find("</svg>");
  EXPECT_LT(svg_end - svg, 40000u);
  EXPECT_NE(html.find("5000000</text>"), std::string::npos);  // an intensity tick
}

TEST(Page, ALongCatalogueIsWrittenInChunks) {
  const Decimation plot = worst_case_plot();
  Collected out;
  folva::PageWriter page;
  page.sink = {collect, &out};
  folva::begin_page(&page, "big", 100, 100);
  for (int i = 1; i <= 100; ++i) folva::write_page_entry(&page, page_entry(i, "S", &plot));
  ASSERT_TRUE(folva::end_page(&page));
  EXPECT_GT(out.page.size(), 2000000u);
  EXPECT_GT(out.chunks.size(), 20u);
  EXPECT_LT(*std::max_element(out.chunks.begin(), out.chunks.end()), folva::kPageChunkSize + 40000);
  expect_safe_page(out.page);
  EXPECT_EQ(std::count(out.chunks.begin(), out.chunks.end(), 0u), 0);
}

bool refuse(void*, const char*, std::size_t) { return false; }

// The abscissa axis spans the printed abscissas that the columns cover: in
// a narrow range (0.001 to 0.010, printed 0.00 to 0.01) a tick stands over
// the points printed with its value, at the plot's left and right edges.
TEST(Page, TheAbscissaAxisSpansThePrintedAbscissas) {
  Decimation plot;
  folva::start_decimation(folva::round_hundredths(0.001), folva::round_hundredths(0.010),
                          folva::kPlotColumns, &plot);
  folva::add_point(&plot, 0, 100);
  folva::add_point(&plot, 1, 200);
  folva::PageEntry entry = page_entry(1, "NARROW", &plot);
  entry.start_thousandths = 1;
  entry.end_thousandths = 10;
  entry.start = 0.001;
  entry.end = 0.010;
  entry.lines = 9;
  Collected out;
  folva::PageWriter page;
  page.sink = {collect, &out};
  folva::begin_page(&page, "scans", 1, 1);
  folva::write_page_entry(&page, entry);
  ASSERT_TRUE(folva::end_page(&page));
  const std::string& html = out.page;
  // The x of the label `text`, or -1 when there is none.
  auto label_x = [&html](const std::string& text) {
    const std::size_t at = html.find("\">" + text + "</text>");
    if (at == std::string::npos) return -1.0;
    return std::strtod(html.c_str() + html.rfind("<text x=\"", at) + 9, nullptr);
  };
  const std::size_t points = html.find("points=\"");
  ASSERT_NE(points, std::string::npos);
  const double first_x = std::strtod(html.c_str() + points + 8, nullptr);
  EXPECT_EQ(label_x("0.000"), first_x);  // the first point prints 0.00
  EXPECT_EQ(label_x("0.010"), first_x + static_cast<double>(folva::kPlotColumns));
}

TEST(Page, AFailedWriteIsReported) {
  folva::PageWriter page;
  page.sink = {refuse, nullptr};
  folva::begin_page(&page, "x", 1, 1);
  EXPECT_FALSE(folva::end_page(&page));
}

// The page mode run in a scratch directory: the working directory is
// changed for the call and restored afterwards.
struct PageRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_back(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  return text;
}

PageRun write_page_in(const std::filesystem::path& dir, const std::vector<int>& numbers) {
  PageRun run;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  folva::Catalogue catalogue;
  run.status = folva::read_catalogue({err, folva::kLineEnd}, &catalogue);
  if (run.status == 0) {
    run.status = folva::write_page(catalogue, numbers, "run <1>", {err, folva::kLineEnd}, out);
  }
  std::filesystem::current_path(before);
  run.out = read_back(out);
  run.err = read_back(err);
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

TEST(PageMode, EveryEntryWithItsPlotOrItsReason) {
  folva_test::ScratchDir dir;
  write_fixture(dir.path);
  const PageRun run = write_page_in(dir.path, {});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string("INDEX.html: 7 entries, 2 plotted") + folva::kLineEnd);
  EXPECT_EQ(run.err, "");
  const std::string html = folva_test::read_file(dir.path / "INDEX.html");
  expect_safe_page(html);
  EXPECT_EQ(folva_test::count_of(html, "<svg"), 2u);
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
  // The single-sample peak reaches the top of its axis: the intensity axis
  // ends at it, and the highest vertex of the polyline stands at the top.
  EXPECT_NE(html.find("intensity from 0 to " + std::to_string(folva::line_intensity(60000))),
            std::string::npos);
  EXPECT_NE(html.find(",12.0 "), std::string::npos);
  EXPECT_EQ(folva_test::list_dir(dir.path),
            (std::vector<std::string>{"GOOD", "INDEX", "INDEX.html", "PEAK", "SHORT", "ZERO"}));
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
    } else {
      // (Under Wine, standard error may also hold Wine's notices.)
      EXPECT_NE(result.err.find(c.status == 2 ? "folva: " : "Error: "), std::string::npos)
          << result.err;
    }
  }
}

}  // namespace
