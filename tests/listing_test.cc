// The listing of --list: its thousandths and printable names, its columns,
// and the mode through the built program, every data state shown and
// nothing created.
#include "view/listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness.h"
#include "tests/mode_output.h"
#include "util/text.h"

namespace fs = std::filesystem;
using folva_test::expect_stderr;
using folva_test::index_bytes;
using folva_test::lines;
using folva_test::list_dir;
using folva_test::ramp;
using folva_test::run_with_args;
using folva_test::RunResult;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
using folva_test::usage_error;
using folva_test::write_file;

namespace {

TEST(ListingTable, ThousandthsPrintedExactlyFromTheInteger) {
  // The remainder must keep its leading zeros (5 gives 0.005, not 0.5), and values above 2^31 - 1,
  // such as 2147483649, must not turn negative.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "0.000"},
      {5, "0.005"},
      {20, "0.020"},
      {999, "0.999"},
      {1000, "1.000"},
      {10020, "10.020"},
      {90000, "90.000"},
      {4294967, "4294.967"},
      {4294967295u, "4294967.295"},
      {2147483649u, "2147483.649"},
  };
  for (const auto& [thousandths, text] : cases) {
    EXPECT_EQ(folva::thousandths_text(thousandths), text) << thousandths;
  }
}

TEST(ListingTable, NamesShowOnlyPrintableAscii) {
  EXPECT_EQ(folva::printable_name("QUARTZ"), "QUARTZ");
  // Space and '~' are the first and last printable ASCII characters, so both ends of the range
  // must pass unescaped.
  EXPECT_EQ(folva::printable_name(" ~!az09"), " ~!az09");
  EXPECT_EQ(folva::printable_name(std::string("A\x1b[2J\x7f\x80\xff", 8)),
            "A\\x1b[2J\\x7f\\x80\\xff");
  EXPECT_EQ(folva::printable_name(std::string("\0\t\r\n", 4)), "\\x00\\x09\\x0d\\x0a");
  // A backslash is escaped although it is printable. Otherwise a name that spells out \x41 would
  // look the same as an escaped byte.
  EXPECT_EQ(folva::printable_name("A\\x41"), "A\\x5cx41");
  EXPECT_EQ(folva::printable_name(""), "");
}

TEST(ListingTable, ColumnsLineUpAndWidenForLongValues) {
  // Start, end and step are in thousandths. The line count is taken from the row as given, not
  // worked out from the range.
  std::vector<folva::ListingRow> rows = {
      {1, "QUARTZ", 10000, 90000, 20, 4000, "ok"},
      {7, "LOST01", 10000, 60000, 20, 2500, "missing"},
  };
  EXPECT_EQ(folva::listing_text(rows, "\n"),
            "  No  Name            Start          End       Step      Lines  Data\n"
            "   1  QUARTZ         10.000       90.000      0.020       4000  ok\n"
            "   7  LOST01         10.000       60.000      0.020       2500  missing\n");
  // This row outgrows four columns at once: the number takes 5 characters, each of the 8 control
  // bytes becomes 4 for a name of 32, and step and line count need 11. Start and End already have
  // room for 4294967.295. The earlier rows must be padded again to match.
  rows.push_back({65534, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), 0, 4294967295u,
                  4294967295u, 12345678901u, "not a file name"});
  EXPECT_EQ(folva::listing_text(rows, "\r\n"),
            "   No  Name                                    Start          End         Step"
            "        Lines  Data\r\n"
            "    1  QUARTZ                                 10.000       90.000        0.020"
            "         4000  ok\r\n"
            "    7  LOST01                                 10.000       60.000        0.020"
            "         2500  missing\r\n"
            "65534  \\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08        0.000  4294967.295  4294967.295"
            "  12345678901  not a file name\r\n");
  // With no rows the header still appears, at the usual minimum widths.
  EXPECT_EQ(folva::listing_text({}, "\n"),
            "  No  Name            Start          End       Step      Lines  Data\n");
}

// Every data state, a name with control bytes, and nothing created.
TEST(ListMode, ShowsEveryEntryAndItsData) {
  ScratchDir dir;
  // Each entry leads to a different outcome. SHORT needs (1100 - 1000) / 1 = 100 samples and gets
  // 99 below. FLAT has a step of 0, so its one sample cannot help. EMPTY starts beyond its end and
  // needs 0 samples, so an empty file is enough for "ok".
  write_file(dir.path / "INDEX", index_bytes({{"QUARTZ", 10000, 90000, 20},
                                              {"LOST01", 10000, 60000, 20},
                                              {"SHORT", 1000, 1100, 1},
                                              {"FLAT", 2500, 2600, 0},
                                              {"../\x1b[1m", 0, 10, 5},
                                              {"SUBDIR", 0, 10, 5},
                                              {"EMPTY", 4294967295u, 0, 1}}));
  write_file(dir.path / "QUARTZ", sample_bytes(ramp(4000)));
  write_file(dir.path / "SHORT", sample_bytes(ramp(99)));
  write_file(dir.path / "FLAT", sample_bytes(ramp(1)));
  write_file(dir.path / "EMPTY", "");
  // A directory under an entry's name exists but cannot be read as data, which must show as
  // "unreadable" and not "missing".
  fs::create_directory(dir.path / "SUBDIR");
  // Taken after the setup and before the first run, so that a file left behind by the listing
  // shows up in the comparison below.
  const auto before = list_dir(dir.path);
  const RunResult result = run_with_args(dir.path, {"--list"});
  // Entries with bad data are what the listing reports, not a failure of the listing, so the
  // status stays 0.
  EXPECT_EQ(result.status, 0);
  // The escaped name of entry 5 is 10 characters, which widens the name column from 8 to 10 in
  // every row.
  EXPECT_EQ(result.out,
            lines("  No  Name              Start          End       Step      Lines  Data\n"
                  "   1  QUARTZ           10.000       90.000      0.020       4000  ok\n"
                  "   2  LOST01           10.000       60.000      0.020       2500  missing\n"
                  "   3  SHORT             1.000        1.100      0.001        100  too short\n"
                  "   4  FLAT              2.500        2.600      0.000          0  step 0\n"
                  "   5  ../\\x1b[1m        0.000        0.010      0.005          2  "
                  "not a file name\n"
                  "   6  SUBDIR            0.000        0.010      0.005          2  unreadable\n"
                  "   7  EMPTY       4294967.295        0.000      0.001          0  ok\n"));
  expect_stderr(result, "");
  EXPECT_EQ(list_dir(dir.path), before);

  // Entries come in the order given and a repeated number is listed once. The name column is back
  // to 8, since widths depend on the chosen rows alone.
  const RunResult some = run_with_args(dir.path, {"-l", "2", "1", "2"});
  EXPECT_EQ(some.status, 0);
  EXPECT_EQ(some.out,
            lines("  No  Name            Start          End       Step      Lines  Data\n"
                  "   2  LOST01         10.000       60.000      0.020       2500  missing\n"
                  "   1  QUARTZ         10.000       90.000      0.020       4000  ok\n"));
  // The number is checked before output starts: not even the header is written.
  const RunResult beyond = run_with_args(dir.path, {"--list", "8"});
  EXPECT_EQ(beyond.status, 2);
  EXPECT_EQ(beyond.out, "");
  expect_stderr(beyond, usage_error("'8' is beyond the catalogue, which lists 7 entries"));
}

// A listing far longer than one piece of output, written as its rows are
// made, whose widest values stand in its last row: every row is padded to
// them, as the whole table made at once.
TEST(ListMode, StreamedInPiecesLinesUp) {
  ScratchDir dir;
  // The same 3000 entries in two forms: `entries` becomes the INDEX the program reads, `rows` the
  // table expected from it. Both must change together. Each range gives (12000 - 10000) / 20 = 100
  // lines.
  std::vector<folva_test::StoredEntry> entries;
  std::vector<folva::ListingRow> rows;
  for (int k = 1; k <= 3000; ++k) {
    const bool last = k == 3000;
    // Shown as \xe9\xe9LAST, wider than the column's usual width (bytes
    // outside ASCII, which Windows takes in a name as well, so that the file
    // is missing there too, not a name it refuses).
    const std::string name = last ? std::string("\xe9\xe9LAST") : "E" + std::to_string(k);
    entries.push_back({name, 10000, 12000, 20});
    rows.push_back({k, name, 10000, 12000, 20, 100, "missing"});
  }
  write_file(dir.path / "INDEX", index_bytes(entries));
  const RunResult result = run_with_args(dir.path, {"--list"});
  EXPECT_EQ(result.status, 0);
  // The expected text comes from listing_text itself, so this proves that both ways agree; the
  // layout is pinned by the literal tables above. Comparing inside EXPECT_TRUE keeps a failure to
  // the first 200 characters instead of two whole tables.
  EXPECT_TRUE(result.out == lines(folva::listing_text(rows, "\n"))) << result.out.substr(0, 200);
}

}  // namespace
