// Runs the built program in scratch directories with piped standard input
// and compares its standard output, exit status and files byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace fs = std::filesystem;
using folva_test::count_of;
using folva_test::ends_with;
using folva_test::index_bytes;
using folva_test::ramp;
using folva_test::read_file;
using folva_test::run_program;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
using folva_test::StoredEntry;
using folva_test::write_file;

namespace {

// The console output of a catalogue of the single entry AB12 up to the prompt.
const std::string kOneEntry = folva_test::one_entry_dialogue("AB12    ");

// Standard error must stay empty, because the program reports its failures on standard output.
// Windows runs skip this check, and the cast there only keeps the unused parameter from drawing a
// warning.
void expect_no_stderr(const folva_test::RunResult& result) {
#ifndef _WIN32
  EXPECT_EQ(result.err, "");
#else
  (void)result;
#endif
}

// The end of a range is exclusive: from 10000 to 10100 by 20 gives the five points 10000 to 10080,
// printed as thousandths with two decimals. The second column is the sample squared and divided by
// 256, as a whole number: 16 gives 1, 255 gives 65025 / 256 = 254.004, shown as 254, and 65535
// gives 16776704. The two trailing 7s lie past the range and must not appear.
TEST(EndToEnd, ConvertsFiveLinesOfTheShortRange) {
  ScratchDir dir;
  write_file(dir.path / "INDEX", index_bytes({{"AB12", 10000, 10100, 20}}));
  write_file(dir.path / "AB12", sample_bytes({0, 16, 255, 256, 65535, 7, 7}));
  const auto result = run_program(dir.path, "1\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kOneEntry + " Converting Data ...\r\n... Finished.\r\n");
  EXPECT_EQ(read_file(dir.path / "AB12.txt"),
            " 10.00\t     0\r\n"
            " 10.02\t     1\r\n"
            " 10.04\t   254\r\n"
            " 10.06\t   256\r\n"
            " 10.08\t16776704\r\n");
  expect_no_stderr(result);
}

// The range holds (100000 - 10000) / 20 = 4500 points. At 64 samples a block that is 70 full
// blocks and 20 samples of the 71st, so the last point, 99.98, uses sample 4499.
TEST(EndToEnd, LongRangeReadsOnlyTheBlocksItNeeds) {
  ScratchDir dir;
  write_file(dir.path / "INDEX", index_bytes({{"AB12", 10000, 100000, 20}}));
  // 71 blocks are needed; the 72nd holds samples the table must not show.
  std::vector<std::uint16_t> samples = ramp(71 * 64);
  // Fills the 64 samples of the extra block with 65535. That value would print as 16776704, the
  // text searched for at the end of the test.
  samples.resize(72 * 64, 65535);
  write_file(dir.path / "AB12", sample_bytes(samples));
  const auto result = run_program(dir.path, "1\n");
  ASSERT_EQ(result.status, 0) << result.out;
  const std::string text = read_file(dir.path / "AB12.txt");
  // Equal counts of "\r\n" and of "\n" show that no line ends in a bare line feed.
  EXPECT_EQ(count_of(text, "\r\n"), 4500u);
  EXPECT_EQ(count_of(text, "\n"), 4500u);
  EXPECT_EQ(text.substr(0, 15), " 10.00\t     0\r\n");
  EXPECT_TRUE(ends_with(text, " 99.98\t4892668\r\n")) << text.substr(text.size() - 40);
  EXPECT_EQ(text.find("16776704"), std::string::npos);
}

// Runs the whole program on scripted answers and counts the prompts: one for the accepted number,
// and one more for each number out of range or piece of text that is not a number. Blank lines
// cost no prompt, since reading a number skips white space.
TEST(EndToEnd, DialogueRepromptsUntilANumberInRange) {
  ScratchDir dir;
  std::vector<StoredEntry> entries;
  for (const char* name : {"S1", "S2", "S3", "S4", "S5", "S6", "S7"}) {
    entries.push_back({name, 1000, 1010, 1});
  }
  write_file(dir.path / "INDEX", index_bytes(entries));
  // Three of the seven entries have data, so a run that picked one of the others would fail to
  // open its file and miss the expected status of 0.
  for (const char* name : {"S3", "S4", "S7"}) write_file(dir.path / name, sample_bytes(ramp(10)));
  const std::string listing =
      "*** FOLVA.EXE ***\r\n"
      "\r\n"
      " Total Number of Identified Data :  7\r\n"
      " [ 1] S1       [ 2] S2       [ 3] S3       [ 4] S4       [ 5] S5      \r\n"
      " [ 6] S6       [ 7] S7      \r\n";
  const std::string prompt = " Select No. of Data ( 1 -  7) : ";
  const std::string done = " Converting Data ...\r\n... Finished.\r\n";
  struct Case {
    const char* input;
    int prompts;
    const char* chosen;
  };
  // A number out of range leaves the rest of its line to be read, so "9 4" picks 4 at the second
  // prompt. Text drops the rest of its line, so "abc 4" needs the 3 on the next one. 4294967299
  // and -4294967293 are 3 plus and minus 2^32: cut to 32 bits both would become 3, and the run
  // would wrongly choose S3 instead of going on to 7.
  const Case cases[] = {
      {"0\n9\n3\n", 3, "S3"},
      {"9 4\n", 2, "S4"},
      {"\n\n   \n+3\n", 1, "S3"},
      {"007\n", 1, "S7"},
      {"3x\n", 1, "S3"},
      {"abc 4\n3\n", 2, "S3"},
      {"4294967299\n-4294967293\n7", 3, "S7"},
      {"-3\n+\n4\n", 3, "S4"},
      {"-+3\n", 2, "S3"},  // "%d" fails on the lone sign, then reads +3
      {"+ 4\n", 2, "S4"},
  };
  for (const Case& c : cases) {
    // The directory is shared by the cases, so tables from earlier runs go first; otherwise the
    // check that the chosen table exists could pass on an old file. Removing a name that is not
    // there is no error.
    for (const char* name : {"S3.txt", "S4.txt", "S7.txt"}) fs::remove(dir.path / name);
    const auto result = run_program(dir.path, c.input);
    std::string expected = listing;
    // The prompts follow one another on one line, because piped input is not echoed and so adds no
    // line breaks to the output.
    for (int i = 0; i < c.prompts; ++i) expected += prompt;
    EXPECT_EQ(result.status, 0) << c.input;
    EXPECT_EQ(result.out, expected + done) << c.input;
    EXPECT_TRUE(fs::exists(dir.path / (std::string(c.chosen) + ".txt"))) << c.input;
    // INDEX, the three data files and exactly one table: nothing else was converted and no
    // temporary file stayed behind.
    EXPECT_EQ(folva_test::list_dir(dir.path).size(), 5u) << c.input;
  }
}

// With a single entry only 1 is valid, so none of these inputs makes a choice: "2 5 -1" is three
// rejected numbers and then the end. The error starts with a line break because the last prompt
// leaves its line open.
TEST(EndToEnd, InputEndingBeforeANumberIsAnError) {
  ScratchDir dir;
  write_file(dir.path / "INDEX", index_bytes({{"AB12", 1000, 1010, 1}}));
  write_file(dir.path / "AB12", sample_bytes(ramp(10)));
  const std::string end_error =
      "\r\nError: The input ended before an entry of 'INDEX' was chosen\r\n";
  for (const char* input : {"", "\n\n", "0\n", "abc\n", "2 5 -1"}) {
    const auto result = run_program(dir.path, input);
    EXPECT_EQ(result.status, 1) << input;
    EXPECT_TRUE(ends_with(result.out, " Select No. of Data ( 1 -  1) : " + end_error))
        << result.out;
    EXPECT_EQ(folva_test::list_dir(dir.path), (std::vector<std::string>{"AB12", "INDEX"}));
  }
}

// A file the run needs that cannot be opened: the run fails naming it and
// leaves the directory as it was.
TEST(EndToEnd, OpenFailures) {
  // Each case sets up its directory through `arrange`, a plain function pointer, so the lambdas
  // must capture nothing. `out` is the complete output: without an INDEX not even the banner
  // appears, while the later failures come after the listing and the prompt.
  struct Case {
    const char* what;
    void (*arrange)(const fs::path& dir);
    std::string out;
    std::vector<std::string> files;  // afterwards
    const char* directory;           // a name that stays a directory, if any
  };
  const Case cases[] = {
      {"no INDEX",
       [](const fs::path&) {},
       "Error: Could not open the file 'INDEX'\r\n",
       {},
       nullptr},
      {"no data file",
       [](const fs::path& dir) {
         write_file(dir / "INDEX", index_bytes({{"AB12", 1000, 1010, 1}}));
       },
       kOneEntry + "Error: Could not open the file 'AB12'\r\n",
       {"INDEX"},
       nullptr},
      {"the text file's name taken by a directory",
       [](const fs::path& dir) {
         write_file(dir / "INDEX", index_bytes({{"AB12", 1000, 1010, 1}}));
         write_file(dir / "AB12", sample_bytes(ramp(10)));
         // A directory under the table's name makes opening it for writing fail, even for a user
         // whom file permissions would not stop.
         fs::create_directory(dir / "AB12.txt");
       },
       kOneEntry + "Error: Could not open the file 'AB12.txt'\r\n",
       {"AB12", "AB12.txt", "INDEX"},
       "AB12.txt"},
      {"a name field that begins with a space gives the empty name",
       [](const fs::path& dir) {
         // The name ends at its first space, so a leading space leaves nothing of it, while the
         // listing still shows the whole field of eight characters.
         write_file(dir / "INDEX", index_bytes({{" AB12", 1000, 1010, 1}}));
       },
       folva_test::one_entry_dialogue(" AB12   ") + "Error: Could not open the file ''\r\n",
       {"INDEX"},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    c.arrange(dir.path);
    const auto result = run_program(dir.path, "1\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
    expect_no_stderr(result);
    EXPECT_EQ(folva_test::list_dir(dir.path), c.files);
    // The list of names cannot tell a file from a directory, so this checks that the directory was
    // not replaced by a table.
    if (c.directory != nullptr) {
      EXPECT_TRUE(fs::is_directory(dir.path / c.directory));
    }
  }
}

// The count stored in INDEX includes record 0, so the entries are one fewer: a count of 1 gives 0
// entries, and a count of 0 gives -1, which is printed as it is. Both end with the error and
// status 1, although an answer is waiting in the input.
TEST(EndToEnd, EmptyCatalogueOffersNoPrompt) {
  for (unsigned count : {0u, 1u}) {
    ScratchDir dir;
    write_file(dir.path / "INDEX", index_bytes(count, {}));
    const auto result = run_program(dir.path, "1\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "*** FOLVA.EXE ***\r\n\r\n Total Number of Identified Data : " +
                              std::string(count == 0 ? "-1" : " 0") +
                              "\r\n\r\nError: The file 'INDEX' lists no entries\r\n");
  }
}

// The records are read before anything is printed, so the message is the whole output and even the
// intact entry AB12 is not offered.
TEST(EndToEnd, IndexShorterThanItsCountListsNothing) {
  struct Case {
    std::string bytes;
    const char* message;
  };
  // A count of 8 promises records 0 to 7, but only record 0 and three entries are there, so record
  // 4 is the first one lacking. The hundred extra bytes in the last case do not fill a record, and
  // a partial record counts as absent.
  const std::string three =
      index_bytes(8, {{"AB12", 1000, 1010, 1}, {"CD", 1000, 1010, 1}, {"EF", 1000, 1010, 1}});
  const Case cases[] = {
      {"", "Error: The file 'INDEX' ends before record 0\r\n"},
      {std::string(50, '\x08'), "Error: The file 'INDEX' ends before record 0\r\n"},
      {three, "Error: The file 'INDEX' ends before record 4\r\n"},
      {three + std::string(100, 'Z'), "Error: The file 'INDEX' ends before record 4\r\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_file(dir.path / "INDEX", c.bytes);
    write_file(dir.path / "AB12", sample_bytes(ramp(10)));
    const auto result = run_program(dir.path, "1\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.message);
    EXPECT_EQ(folva_test::list_dir(dir.path), (std::vector<std::string>{"AB12", "INDEX"}));
  }
}

TEST(EndToEnd, NamesWithAPathAreRefused) {
  std::vector<std::string> names = {"../AB12", "sub/AB12", "/tmp/x"};
#ifdef _WIN32
  // Besides backslashes and drive letters, Windows reserves device names in either case and with
  // any extension. The byte \xb9 is a superscript one in Latin-1, which Windows takes as a digit
  // after COM. The escape ends at the dot because a dot is not a hexadecimal digit.
  names.insert(names.end(), {"..\\AB12", "C:AB12", "NUL", "con.x", "LPT0", "COM\xb9.a"});
#endif
  for (const std::string& name : names) {
    // Each name would reach a real file if it were followed.
    ScratchDir dir;
    // The program runs one level below the scratch directory, so that "../AB12" leads to a file
    // the test owns.
    const fs::path work = dir.path / "work";
    fs::create_directories(work / "sub");
    write_file(dir.path / "AB12", sample_bytes(ramp(10)));
    write_file(work / "sub" / "AB12", sample_bytes(ramp(10)));
    write_file(work / "INDEX", index_bytes({{name, 1000, 1010, 1}}));
    const auto result = run_program(work, "1\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(ends_with(
        result.out, "Error: The data name '" + name + "' is not a file name in this directory\r\n"))
        << result.out;
    // The three directories are listed separately, since a table written through one of these
    // names would turn up beside the file it points to, not necessarily in the working directory.
    EXPECT_EQ(folva_test::list_dir(dir.path), (std::vector<std::string>{"AB12", "work"}));
    EXPECT_EQ(folva_test::list_dir(work), (std::vector<std::string>{"INDEX", "sub"}));
    EXPECT_EQ(folva_test::list_dir(work / "sub"), (std::vector<std::string>{"AB12"}));
  }
}

// A step of 0 is an error only if the range is not empty, as the position would then never reach
// the end. Entry 2 starts at its end, needs no samples and so converts even from an empty data
// file.
TEST(EndToEnd, StepOfZeroIsRefusedBeforeTheTextFile) {
  ScratchDir dir;
  write_file(dir.path / "INDEX", index_bytes({{"AB12", 1000, 2000, 0}, {"CD", 2000, 2000, 0}}));
  write_file(dir.path / "AB12", sample_bytes(ramp(100)));
  write_file(dir.path / "CD", "");
  auto result = run_program(dir.path, "1\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(ends_with(result.out,
                        "Error: The entry for the file 'AB12' has a step of 0 and never ends\r\n"))
      << result.out;
  EXPECT_FALSE(fs::exists(dir.path / "AB12.txt"));
  // With an empty range a step of 0 does no harm: an empty table.
  result = run_program(dir.path, "2\n");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(read_file(dir.path / "CD.txt"), "");
}

TEST(EndToEnd, DataFileTooShortForTheRange) {
  struct Case {
    std::size_t bytes;  // of the data file; the range needs 100 samples
    int status;
  };
  // A hundred samples take 200 bytes. An odd last byte is not a sample: 199 bytes count as 99
  // samples and fail, and 201 count as 100 and pass. 128 bytes are one full block of 64 samples,
  // which is still too few.
  const Case cases[] = {{0, 1}, {199, 1}, {128, 1}, {200, 0}, {201, 0}};
  for (const Case& c : cases) {
    ScratchDir dir;
    write_file(dir.path / "INDEX", index_bytes({{"AB12", 1000, 2000, 10}}));
    write_file(dir.path / "AB12", sample_bytes(ramp(101)).substr(0, c.bytes));
    write_file(dir.path / "AB12.txt", "an older table\r\n");
    const auto result = run_program(dir.path, "1\n");
    EXPECT_EQ(result.status, c.status) << c.bytes;
    if (c.status == 1) {
      const std::string message = "Error: The file 'AB12' holds " + std::to_string(c.bytes / 2) +
                                  " samples, fewer than the 100 needed\r\n";
      // The error directly follows the prompt, without " Converting Data ...", so the length is
      // checked before the conversion is announced and the older table stays untouched.
      EXPECT_EQ(result.out, kOneEntry + message);
      EXPECT_EQ(read_file(dir.path / "AB12.txt"), "an older table\r\n");
    } else {
      const std::string text = read_file(dir.path / "AB12.txt");
      EXPECT_EQ(count_of(text, "\r\n"), 100u);
      EXPECT_TRUE(ends_with(text, "  1.99\t" + std::string(" 52412\r\n"))) << text;
    }
  }
}

// Both entries name AB12 and therefore write the same AB12.txt. The first has no points and must
// leave an empty file, with nothing of the longer old text. The second has one point, where 4096 *
// 4096 / 256 = 65536.
TEST(EndToEnd, EmptyRangeGivesAnEmptyTableAndReplacesAnOldOne) {
  ScratchDir dir;
  write_file(dir.path / "INDEX", index_bytes({{"AB12", 5000, 5000, 10}, {"AB12", 5000, 5010, 10}}));
  write_file(dir.path / "AB12", "");
  write_file(dir.path / "AB12.txt", "an older, longer table\r\n");
  auto result = run_program(dir.path, "1\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(ends_with(result.out, " Converting Data ...\r\n... Finished.\r\n"));
  EXPECT_EQ(read_file(dir.path / "AB12.txt"), "");

  write_file(dir.path / "AB12", sample_bytes({4096}));
  result = run_program(dir.path, "2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file(dir.path / "AB12.txt"), "  5.00\t 65536\r\n");
}

// A failure after the data file was opened keeps the older table, leaves
// no temporary file, and a table is never written over another entry's
// data file (the case of letters aside on Windows).
TEST(EndToEnd, FailuresKeepTheOlderTableAndCatalogueFilesAreNeverReplaced) {
  const std::string old_table = "an older table\r\n";
  {
    ScratchDir dir;
    write_file(dir.path / "INDEX", index_bytes({{"AB12", 10000, 10100, 20}}));
    // Three samples where the range needs five, so the run fails once the data file is open.
    write_file(dir.path / "AB12", sample_bytes(ramp(3)));
    write_file(dir.path / "AB12.txt", old_table);
    const auto result = run_program(dir.path, "1\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(dir.path / "AB12.txt"), old_table);
    EXPECT_EQ(folva_test::list_dir(dir.path),
              (std::vector<std::string>{"AB12", "AB12.txt", "INDEX"}));
  }
  {
    ScratchDir dir;
    const std::string other = sample_bytes(ramp(5));
    // The table of entry X would be named X.txt, which is also the data file of the second entry.
    write_file(dir.path / "INDEX",
               index_bytes({{"X", 10000, 10100, 20}, {"X.txt", 10000, 10100, 20}}));
    write_file(dir.path / "X", sample_bytes(ramp(5)));
    write_file(dir.path / "X.txt", other);
    const auto result = run_program(dir.path, "1\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(ends_with(
        result.out, "Error: The file 'X.txt' is listed in 'INDEX' and is not overwritten\r\n"))
        << result.out;
    EXPECT_EQ(read_file(dir.path / "X.txt"), other);
    EXPECT_EQ(folva_test::list_dir(dir.path), (std::vector<std::string>{"INDEX", "X", "X.txt"}));
  }
}

// Entries X and X.TXT. Where the two names are one file (a directory that
// ignores case, as FAT's and Windows' do; on POSIX played by a hard link),
// the table of X would overwrite X.TXT's data and is refused. Where they
// are two files, X.txt is written beside X.TXT, an older one replaced.
TEST(EndToEnd, ATableNamedLikeADataFileButForCase) {
  const std::string data = sample_bytes(ramp(5));
  const std::string other = sample_bytes(ramp(7));
  const std::string table =
      " 10.00\t     0\r\n 10.02\t     5\r\n 10.04\t    21\r\n 10.06\t    48\r\n 10.08\t    86\r\n";
  struct Case {
    const char* what;
    bool one_file;
    bool older_table;
  };
  const Case cases[] = {
      {"one file", true, false},
#ifndef _WIN32
      {"two files", false, false},
      {"two files and an older table", false, true},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path / "INDEX",
               index_bytes({{"X", 10000, 10100, 20}, {"X.TXT", 10000, 10100, 20}}));
    write_file(dir.path / "X", data);
    write_file(dir.path / "X.TXT", other);
#ifndef _WIN32
    // The link gives one file two names that differ in case, so the program must notice that they
    // are the same file and not just compare spellings. Windows needs no link, as its directories
    // already ignore case.
    if (c.one_file) fs::create_hard_link(dir.path / "X.TXT", dir.path / "X.txt");
#endif
    if (c.older_table) write_file(dir.path / "X.txt", "an older table\r\n");
    const auto result = run_program(dir.path, "1\n");
    // Holds in every case, whether the table was refused or written next to it.
    EXPECT_EQ(read_file(dir.path / "X.TXT"), other);
    if (c.one_file) {
      EXPECT_EQ(result.status, 1);
      EXPECT_TRUE(ends_with(
          result.out, "Error: The file 'X.txt' is listed in 'INDEX' and is not overwritten\r\n"))
          << result.out;
    } else {
      EXPECT_EQ(result.status, 0) << result.out;
      EXPECT_EQ(read_file(dir.path / "X.txt"), table);
    }
  }
}

// The committed sample is exactly what the project's generator writes.
TEST(Sample, MatchesItsGenerator) {
  ScratchDir dir;
  const auto made = folva_test::run_with_args(dir.path, {dir.path.string()}, "", FOLVA_MAKE_SAMPLE);
  ASSERT_EQ(made.status, 0) << made.err;
  const auto names = folva_test::list_dir(dir.path);
  // Comparing the complete lists of names catches a file missing on either side; the loop then
  // compares the contents.
  EXPECT_EQ(names, folva_test::list_dir(FOLVA_SAMPLE_DIR));
  for (const std::string& name : names) {
    EXPECT_EQ(read_file(dir.path / name), read_file(fs::path(FOLVA_SAMPLE_DIR) / name)) << name;
  }
}

TEST(Sample, ConvertsEveryEntryAndReportsTheMissingOne) {
  ScratchDir dir;
  // Works on a copy, because the tables are written beside the data and would otherwise end up in
  // the committed sample.
  fs::copy(FOLVA_SAMPLE_DIR, dir.path, fs::copy_options::recursive);
  // The order must match the entries of INDEX, since they are chosen by position, counting from 1.
  // The line counts follow from range and step: QUARTZ runs from 5.00 to 89.98 by 0.02, which
  // makes 4250 lines. EDGE1K passes 1000, where the first column grows from six characters to
  // seven.
  const struct {
    const char* name;
    std::size_t lines;
    const char* first;
    const char* last;
  } entries[] = {
      {"QUARTZ", 4250, "  5.00\t", " 89.98\t"},  {"CALCITE", 4500, " 10.00\t", " 99.98\t"},
      {"SI640", 2000, " 20.00\t", "119.95\t"},   {"RUTILE", 6000, " 20.00\t", " 79.99\t"},
      {"EDGE1K", 2000, "990.00\t", "1009.99\t"}, {"ANATASE1", 2000, " 20.00\t", " 69.97\t"},
  };
  int number = 0;
  for (const auto& entry : entries) {
    ++number;
    const auto result = run_program(dir.path, std::to_string(number) + "\n");
    EXPECT_EQ(result.status, 0) << entry.name;
    const std::string text = read_file(dir.path / (std::string(entry.name) + ".txt"));
    EXPECT_EQ(count_of(text, "\r\n"), entry.lines) << entry.name;
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // text begins.
    EXPECT_EQ(text.rfind(entry.first, 0), 0u) << entry.name;
    // The line break in front ties the match to the start of a line, so that the digits cannot be
    // found inside a longer number.
    EXPECT_NE(text.find(std::string("\r\n") + entry.last), std::string::npos) << entry.name;
  }
  // Entry 7 is listed in INDEX but has no data file.
  const auto result = run_program(dir.path, "7\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(ends_with(result.out, "Error: Could not open the file 'LOST01'\r\n"));
}
}  // namespace
