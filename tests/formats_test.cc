// The table formats through the built program: the bytes of each format
// for a small entry, --no-header, the comma list, the report lines, the
// refusal of a table name that is a catalogue file, and the usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "tests/mode_output.h"

namespace fs = std::filesystem;
using folva_test::expect_stderr;
using folva_test::index_bytes;
using folva_test::lines;
using folva_test::list_dir;
using folva_test::ramp;
using folva_test::read_file;
using folva_test::run_with_args;
using folva_test::RunResult;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
using folva_test::usage_error;
using folva_test::write_file;

namespace {

// Entry 1, A1: 1.000 to 1.050 by 0.010, samples 0, 37, 74, 111, 148
// (intensities 0, 5, 21, 48, 86; sigma 0, 2.3125, 4.625, 6.9375, 9.25).
void write_fixture(const fs::path& dir) {
  write_file(dir / "INDEX", index_bytes({{"A1", 1000, 1050, 10}, {"B2", 2000, 2000, 10}}));
  write_file(dir / "A1", sample_bytes(ramp(5)));
  write_file(dir / "B2", "");
}

const std::string kKeys =
    "# program: folva " FOLVA_VERSION
    "\n# entry: 1\n# data: A1\n# start: 1.000\n# end: 1.050\n# step: 0.010\n# points: 5\n";
const std::string kXyLines = "1.000\t0\n1.010\t5\n1.020\t21\n1.030\t48\n1.040\t86\n";
const std::string kXy = kKeys + "# columns: abscissa intensity\n" + kXyLines;
const std::string kXyeLines =
    "1.000\t0\t0\n1.010\t5\t2.3125\n1.020\t21\t4.625\n1.030\t48\t6.9375\n1.040\t86\t9.25\n";
const std::string kXye = kKeys + "# columns: abscissa intensity sigma\n" + kXyeLines;
const std::string kCsv = "abscissa,intensity\n1.000,0\n1.010,5\n1.020,21\n1.030,48\n1.040,86\n";
const std::string kClassic =
    "  1.00\t     0\r\n  1.01\t     5\r\n  1.02\t    21\r\n  1.03\t    48\r\n  1.04\t    86\r\n";

struct FormatCase {
  std::vector<std::string> args;
  std::string out;  // with "\n" for the platform's line end
  std::map<std::string, std::string> tables;
};

TEST(Formats, EachFormatsBytesAndReport) {
  const FormatCase cases[] = {
      {{"-f", "xy", "1"}, "A1.xy: 5 lines\n", {{"A1.xy", kXy}}},
      {{"--format=xye", "1"}, "A1.xye: 5 lines\n", {{"A1.xye", kXye}}},
      {{"1", "-fcsv"}, "A1.csv: 5 lines\n", {{"A1.csv", kCsv}}},
      {{"--format", "xy,csv", "--no-header", "1"},
       "A1.xy: 5 lines\nA1.csv: 5 lines\n",
       {{"A1.xy", kXyLines}, {"A1.csv", kCsv}}},
      {{"--no-header", "-f", "xye", "1"}, "A1.xye: 5 lines\n", {{"A1.xye", kXyeLines}}},
      // Each format once, in the order first named; the classic unchanged.
      {{"-f", "classic,xy", "-f", "xy,classic", "1"},
       "A1.txt: 5 lines\nA1.xy: 5 lines\n",
       {{"A1.txt", kClassic}, {"A1.xy", kXy}}},
      {{"1"}, "A1.txt: 5 lines\n", {{"A1.txt", kClassic}}},
      // An empty range: the header alone, which says so.
      {{"-f", "xy,csv", "2"},
       "B2.xy: 0 lines\nB2.csv: 0 lines\n",
       {{"B2.xy", "# program: folva " FOLVA_VERSION
                  "\n# entry: 2\n# data: B2\n# start: 2.000\n# end: 2.000\n# step: 0.010\n"
                  "# points: 0\n# columns: abscissa intensity\n"},
        {"B2.csv", "abscissa,intensity\n"}}},
  };
  for (const FormatCase& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    SCOPED_TRACE("folva" + shown);
    ScratchDir dir;
    write_fixture(dir.path);
    const auto before = list_dir(dir.path);
    const RunResult result = run_with_args(dir.path, c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, lines(c.out));
    expect_stderr(result, "");
    std::vector<std::string> expected = before;
    for (const auto& table : c.tables) {
      expected.push_back(table.first);
      EXPECT_EQ(read_file(dir.path / table.first), table.second) << table.first;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list_dir(dir.path), expected);
  }
}

// --all in every format over good and failing entries: an entry stops at
// its first table that fails, and its message is printed once.
TEST(Formats, AllEntriesInSeveralFormats) {
  ScratchDir dir;
  write_file(dir.path / "INDEX", index_bytes({{"A1", 1000, 1050, 10}, {"GONE", 1000, 1050, 10}}));
  write_file(dir.path / "A1", sample_bytes(ramp(5)));
  const RunResult result = run_with_args(dir.path, {"--all", "-f", "xye,csv"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, lines("A1.xye: 5 lines\nA1.csv: 5 lines\n1 converted, 1 failed\n"));
  expect_stderr(result, lines("Error: Could not open the file 'GONE'\n"));
  EXPECT_EQ(read_file(dir.path / "A1.xye"), kXye);
  EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"A1", "A1.csv", "A1.xye", "INDEX"}));
}

// Enough entries for the batch to share them among threads: the reports
// keep the entries' order and, within each, the formats'.
TEST(Formats, ManyEntriesInSeveralFormatsKeepTheirOrder) {
  ScratchDir dir;
  std::vector<folva_test::StoredEntry> entries;
  std::string expected;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "E" + std::to_string(i);
    entries.push_back({name, 1000, 1000 + 10 * static_cast<std::uint32_t>(i), 10});
    write_file(dir.path / name, sample_bytes(ramp(static_cast<std::size_t>(i))));
    const std::string count = std::to_string(i) + " lines\n";
    expected += name + ".csv: " + count + name + ".xye: " + count;
  }
  write_file(dir.path / "INDEX", index_bytes(entries));
  const RunResult result = run_with_args(dir.path, {"--format=csv,xye", "--all"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, lines(expected + "12 converted, 0 failed\n"));
  EXPECT_EQ(read_file(dir.path / "E3.csv"), "abscissa,intensity\n1.000,0\n1.010,5\n1.020,21\n");
}

// A table's name that is another entry's data file, in any format, is
// refused before anything is written, and that file keeps its bytes; the
// tables before it in the list are written.
TEST(Formats, ATableNamedAsACatalogueFileIsRefused) {
  ScratchDir dir;
  write_file(dir.path / "INDEX", index_bytes({{"X", 1000, 1050, 10}, {"X.xy", 1000, 1050, 10}}));
  write_file(dir.path / "X", sample_bytes(ramp(5)));
  write_file(dir.path / "X.xy", sample_bytes(ramp(5)));
  const RunResult result = run_with_args(dir.path, {"-f", "csv,xy,xye", "1"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, lines("X.csv: 5 lines\n"));
  expect_stderr(result,
                lines("Error: The file 'X.xy' is listed in 'INDEX' and is not overwritten\n"));
  EXPECT_EQ(read_file(dir.path / "X.xy"), sample_bytes(ramp(5)));
  EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"INDEX", "X", "X.csv", "X.xy"}));
}

TEST(Formats, MistakesAreUsageErrorsAndWriteNothing) {
  const std::string names = "classic, xy, xye or csv";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-f", "tsv", "1"}, "unknown format 'tsv': give " + names},
      {{"--format=XY", "1"}, "unknown format 'XY': give " + names},
      {{"-f", "xy,,csv", "1"},
       "'xy,,csv' holds an empty format: give " + names + ", joined by commas"},
      {{"--format=", "1"}, "'' holds an empty format: give " + names + ", joined by commas"},
      {{"-f", "xy,", "1"}, "'xy,' holds an empty format: give " + names + ", joined by commas"},
      {{"1", "-f"}, "'-f' needs a format: " + names},
      {{"1", "--format"}, "'--format' needs a format: " + names},
      {{"--list", "-f", "xy"}, "'-f' is for converting, not for '--list'"},
      {{"--no-header", "--html"}, "'--no-header' is for converting, not for '--html'"},
      {{"--html", "-f", "xy", "--no-header"}, "'--no-header' is for converting, not for '--html'"},
      {{"-f", "xy"}, "no entry given: name entries, or use '--all' or '--list'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    ScratchDir dir;
    write_fixture(dir.path);
    const auto before = list_dir(dir.path);
    const RunResult result = run_with_args(dir.path, c.first);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    expect_stderr(result, usage_error(c.second));
    EXPECT_EQ(list_dir(dir.path), before);
  }
}

}  // namespace
