// --html (write_page over a catalogue, and the built program): every entry
// with its plot or its reason, the overview and the links on catalogues of
// every kind, the tables looked for beside the page, the entries given in
// their order, a page that cannot be written, an older page replaced, the
// same bytes on one core and on all, and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "convert/line_format.h"
#include "convert/table_format.h"
#include "tests/harness.h"
#include "tests/page_check.h"
#include "util/failure.h"
#include "util/messages.h"
#include "view/page.h"

namespace {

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
  EXPECT_EQ(folva_test::unsafe_markup(html), "");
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
  ASSERT_TRUE(folva_test::path_vertices(
      html.substr(peak + 22, html.find('"', peak + 22) - peak - 22), &vertices));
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
    EXPECT_EQ(folva_test::unsafe_markup(html), "");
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
  EXPECT_EQ(folva_test::unsafe_markup(html), "");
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
      EXPECT_EQ(folva_test::unsafe_markup(html), "");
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
