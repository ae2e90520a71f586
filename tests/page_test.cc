// The page's markup (view/page): its size however long the scans and
// however many, in chunks; names and messages that stay text; the links to
// the tables; the abscissa axis and the label of each plot; a write that
// fails. And the well-formedness check the page tests rely on.
#include "view/page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "convert/line_format.h"
#include "tests/harness.h"
#include "tests/page_check.h"
#include "tests/xml_check.h"
#include "view/plot.h"
#include "view/svg.h"

namespace {

using folva::Decimation;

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
  entry.tables = {{folva::table_file_name(name, folva::TableFormat::kClassic), false}};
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
  EXPECT_EQ(folva_test::unsafe_markup(out.page), "");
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
  EXPECT_EQ(folva_test::unsafe_markup(html), "");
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

// A thumbnail's caption gives the entry's number, name and range, so that
// scans of different ranges are told apart in the overview; an entry
// without a plot gets the same caption.
TEST(Page, TheThumbnailCaptionShowsTheRange) {
  folva::PageEntry entry = page_entry(3, "SI<640");
  entry.start_thousandths = 20000;
  entry.end_thousandths = 119950;
  const Decimation plot = realistic_plot(1000, 3);
  for (const Decimation* drawn : {&plot, static_cast<const Decimation*>(nullptr)}) {
    const std::string thumb = folva::page_thumbnail(entry, drawn);
    EXPECT_NE(thumb.find("<span class=\"caption\">3 SI&lt;640 20.000&#8211;119.950</span>"),
              std::string::npos)
        << thumb;
  }
}

TEST(Page, AFailedWriteIsReported) {
  folva::PageWriter page;
  page.sink = {refuse, nullptr};
  EXPECT_FALSE(folva::write_page_text(&page, "x", 0, {}, {}));
}

}  // namespace
