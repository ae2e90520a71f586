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
// (intensities 0, 5, 21, 48, 86; sigma 1 at the zero count, then 2.3125,
// 4.625, 6.9375, 9.25).
void write_fixture(const fs::path& dir) {
  // The end is not a point of the scan: A1 has (1050 - 1000) / 10 = 5 points, the last at 1.040.
  // B2 starts where it ends, so it has none and its empty data file is enough.
  write_file(dir / "INDEX", index_bytes({{"A1", 1000, 1050, 10}, {"B2", 2000, 2000, 10}}));
  write_file(dir / "A1", sample_bytes(ramp(5)));
  write_file(dir / "B2", "");
}

// The version is pasted in from the build's macro, so a new version needs no edit here. The "last"
// key is the final point, 1.000 + 4 * 0.010 = 1.040, and differs from the "end" key.
const std::string kKeys =
    "# program: folva " FOLVA_VERSION
    "\n# entry: 1\n# data: A1\n# start: 1.000\n# end: 1.050\n# step: 0.010\n# last: 1.040\n"
    "# points: 5\n";
// Kept apart from the header so that the --no-header cases can expect these lines alone.
const std::string kXyLines = "1.000\t0\n1.010\t5\n1.020\t21\n1.030\t48\n1.040\t86\n";
const std::string kXy = kKeys + "# abscissa intensity\n" + kXyLines;
// An intensity is the sample squared over 256, rounded to nearest, and its sigma is the sample
// over 16. For 148 that gives 21904 / 256 = 85.56, written 86, and 148 / 16 = 9.25. A zero count
// gets sigma 1 instead of 0.
const std::string kXyeLines =
    "1.000\t0\t1\n1.010\t5\t2.3125\n1.020\t21\t4.625\n1.030\t48\t6.9375\n1.040\t86\t9.25\n";
const std::string kXye = kKeys + "# abscissa intensity sigma\n" + kXyeLines;
// The row of column names is part of the format: the --no-header case expects this same text.
const std::string kCsv = "abscissa,intensity\n1.000,0\n1.010,5\n1.020,21\n1.030,48\n1.040,86\n";
// The classic table has two decimals, both columns padded to six characters, and CR LF line ends.
const std::string kClassic =
    "  1.00\t     0\r\n  1.01\t     5\r\n  1.02\t    21\r\n  1.03\t    48\r\n  1.04\t    86\r\n";

const std::string kFxyeLines =
    "BANK 1 5 5 CONS 100.00 1.00 0 0 FXYE\r\n100.0 0 1\r\n101.0 5 2.3125\r\n102.0 21 4.625\r\n"
    "103.0 48 6.9375\r\n104.0 86 9.25\r\n";
// Separate from the lines above because, with a wavelength, the name of the parameter file and the
// wavelength come between the title and the BANK line.
const std::string kFxyeTitle = "folva " FOLVA_VERSION " entry 1 data A1\r\n";
// Split from the loop below because the wavelength's own loop goes between them when it is given.
const std::string kCifItems =
    "#\\#CIF_1.1\ndata_A1\n_pd_block_id 'A1|folva'\n_pd_meas_number_of_points 5\n";
// The maximum is the last point, 1.040, not the catalogue's end of 1.050. The counts carry no
// angles: a reader derives them from the minimum and the increment.
const std::string kCifLoop =
    "_pd_meas_2theta_range_min 1.000\n_pd_meas_2theta_range_max 1.040\n"
    "_pd_meas_2theta_range_inc 0.010\nloop_\n_pd_meas_counts_total\n0\n5\n21\n48\n86\n";
const std::string kInstrumentPair =
    "#GSAS-II instrument parameter file; do not add/delete items!\n"
    "#written by folva " FOLVA_VERSION
    " with the wavelength given, the other terms GSAS-II's defaults as starting values\n"
    "Type:PXC\nBank:1.0\nLam1:1.5406\nLam2:1.5444\nI(L2)/I(L1):0.5\nZero:0.0\nPolariz.:0.7\n"
    "Azimuth:0.0\nU:2.0\nV:-2.0\nW:5.0\nX:0.0\nY:0.0\nZ:0.0\nSH/L:0.002\n";

struct FormatCase {
  std::vector<std::string> args;
  std::string out;  // with "\n" for the platform's line end
  // File name to complete contents. It lists each new file, including A1.instprm, which has no
  // report line of its own.
  std::map<std::string, std::string> tables;
};

TEST(Formats, EachFormatsBytesAndReport) {
  // The rows also vary how options are spelled and placed: "-f xy", "-fcsv", "--format=xye",
  // before or after the entry. With --no-header, xy and xye lose their key lines, while csv keeps
  // its names and fxye its title.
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
      // GSAS and CIF, without and with the wavelength: GSAS-II's instrument
      // parameters beside the fxye only when it is known.
      {{"-f", "gsas,cif", "1"},
       "A1.fxye: 5 lines\nA1.cif: 5 lines\n",
       {{"A1.fxye", kFxyeTitle + kFxyeLines}, {"A1.cif", kCifItems + kCifLoop}}},
      {{"--wavelength=1.5406,1.5444", "-f", "gsas,cif,xy", "--no-header", "1"},
       "A1.fxye: 5 lines\nA1.cif: 5 lines\nA1.xy: 5 lines\n",
       {{"A1.fxye", kFxyeTitle + "Instrument parameter file:A1.instprm\r\n" +
                        "# wavelength: 1.5406,1.5444,0.5\r\n" + kFxyeLines},
        {"A1.instprm", kInstrumentPair},
        {"A1.cif", kCifItems +
                       "loop_\n_diffrn_radiation_wavelength_id\n_diffrn_radiation_wavelength\n"
                       "_diffrn_radiation_wavelength_wt\n1 1.5406 1.0\n2 1.5444 0.5\n" +
                       kCifLoop},
        {"A1.xy", kXyLines}}},
      {{"-f", "xy", "--wavelength", "0.7093", "1"},
       "A1.xy: 5 lines\n",
       {{"A1.xy", kKeys + "# wavelength: 0.7093\n# abscissa intensity\n" + kXyLines}}},
      // An empty range: the header alone, which says so.
      {{"-f", "xy,csv", "2"},
       "B2.xy: 0 lines\nB2.csv: 0 lines\n",
       {{"B2.xy", "# program: folva " FOLVA_VERSION
                  "\n# entry: 2\n# data: B2\n# start: 2.000\n# end: 2.000\n# step: 0.010\n"
                  "# points: 0\n# abscissa intensity\n"},
        {"B2.csv", "abscissa,intensity\n"}}},
  };
  for (const FormatCase& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    SCOPED_TRACE("folva" + shown);
    ScratchDir dir;
    write_fixture(dir.path);
    // The listing from before the run is the base of the expected one, so a leftover temporary
    // file fails the test as surely as a missing table.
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
    // Table names were appended after the fixture's files, giving A1, B2, INDEX, A1.xy, so they
    // are sorted to compare with the sorted listing.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list_dir(dir.path), expected);
  }
}

// --all in every format over good and failing entries: an entry stops at
// its first table that fails, and its message is printed once.
TEST(Formats, AllEntriesInSeveralFormats) {
  ScratchDir dir;
  // GONE has no data file, so it fails before its first table.
  write_file(dir.path / "INDEX", index_bytes({{"A1", 1000, 1050, 10}, {"GONE", 1000, 1050, 10}}));
  write_file(dir.path / "A1", sample_bytes(ramp(5)));
  const RunResult result = run_with_args(dir.path, {"--all", "-f", "xye,csv"});
  // One failed entry makes the whole run fail, although A1 was converted. The summary still goes
  // to standard output and the error to standard error.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, lines("A1.xye: 5 lines\nA1.csv: 5 lines\n1 converted, 1 failed\n"));
  expect_stderr(result, lines("Error: Could not open the file 'GONE'\n"));
  EXPECT_EQ(read_file(dir.path / "A1.xye"), kXye);
  // GONE leaves nothing behind in either format.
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
    // Entry i ends 10 * i thousandths after its start and so has i points, from none for E0 to
    // eleven for E11. As each count differs, a report attached to the wrong entry shows.
    entries.push_back({name, 1000, 1000 + 10 * static_cast<std::uint32_t>(i), 10});
    write_file(dir.path / name, sample_bytes(ramp(static_cast<std::size_t>(i))));
    const std::string count = std::to_string(i) + " lines\n";
    expected += name + ".csv: " + count + name + ".xye: " + count;
  }
  write_file(dir.path / "INDEX", index_bytes(entries));
  const RunResult result = run_with_args(dir.path, {"--format=csv,xye", "--all"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, lines(expected + "12 converted, 0 failed\n"));
  // E3 spans 1.000 to 1.030, and its three points stop at 1.020.
  EXPECT_EQ(read_file(dir.path / "E3.csv"), "abscissa,intensity\n1.000,0\n1.010,5\n1.020,21\n");
}

// A table's name that is another entry's data file, in any format, is
// refused before anything is written, and that file keeps its bytes; the
// tables before it in the list are written.
TEST(Formats, ATableNamedAsACatalogueFileIsRefused) {
  ScratchDir dir;
  // X.xy is both the second entry's data file and the name the xy table of X would take.
  write_file(dir.path / "INDEX", index_bytes({{"X", 1000, 1050, 10}, {"X.xy", 1000, 1050, 10}}));
  write_file(dir.path / "X", sample_bytes(ramp(5)));
  write_file(dir.path / "X.xy", sample_bytes(ramp(5)));
  const RunResult result = run_with_args(dir.path, {"-f", "csv,xy,xye", "1"});
  // The status is that of a failed conversion, 1, not the 2 of a usage error: the arguments are
  // well formed and the clash comes from the catalogue.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, lines("X.csv: 5 lines\n"));
  expect_stderr(result,
                lines("Error: The file 'X.xy' is listed in 'INDEX' and is not overwritten\n"));
  EXPECT_EQ(read_file(dir.path / "X.xy"), sample_bytes(ramp(5)));
  // X.csv came before the refused table and stays. X.xye came after it and is not written, so the
  // refusal ends the entry.
  EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"INDEX", "X", "X.csv", "X.xy"}));
}

TEST(Formats, MistakesAreUsageErrorsAndWriteNothing) {
  const std::string names = "classic, xy, xye, csv, gsas or cif";
  // Arguments, then the message that usage_error wraps into the expected standard error. Format
  // names are case-sensitive, so XY is unknown. With both -f and --no-header given beside --html,
  // the message names --no-header.
  std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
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
      {{"--html", "--wavelength=1.5"}, "'--wavelength' is for converting, not for '--html'"},
      {{"1", "--wavelength"}, "option '--wavelength' needs a value: a wavelength"},
  };
  // Zero in two spellings, a sign, an empty part at either end, a fourth part, an exponent, text
  // without a number, two points, a point without digits, and nothing at all.
  for (const char* wrong :
       {"0", "0.000", "-1.5", "1.5,", ",1.5", "1.5,1.5,0.5,1", "1e0", "abc", "1..5", ".", ""}) {
    // The value is joined with "=", so "-1.5" and the empty string reach the option as its value
    // and are not taken for other arguments. Format and entry are valid, leaving the wavelength as
    // the sole mistake.
    cases.push_back(
        {{"-f", "gsas", "--wavelength=" + std::string(wrong), "1"},
         "'" + std::string(wrong) +
             "' is not a wavelength: give angstroms as A, A,A2 or A,A2,RATIO, each a positive "
             "number"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    ScratchDir dir;
    // The catalogue and data are good, so only the arguments can cause the refusal.
    write_fixture(dir.path);
    const auto before = list_dir(dir.path);
    const RunResult result = run_with_args(dir.path, c.first);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    expect_stderr(result, usage_error(c.second));
    // Even rows that name a valid format and entry, such as those with a wrong wavelength, must
    // leave no table: the arguments are checked before any conversion starts.
    EXPECT_EQ(list_dir(dir.path), before);
  }
}

}  // namespace
