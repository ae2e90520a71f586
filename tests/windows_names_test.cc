// Names under the Windows executable (run under Wine): letters beyond the
// ANSI code page in directories and data names, names ending in a dot,
// names that differ only in case, and the paths that report lines and
// messages show (Windows separators, unescaped, one kind per path).
#include <gtest/gtest.h>

#include "tests/harness.h"

namespace fs = std::filesystem;
using folva_test::index_bytes;
using folva_test::list_dir;
using folva_test::run_with_args;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
using folva_test::write_file;

namespace {

// A catalogue in `dir` of one entry whose data file `data` is there.
void write_catalogue(const fs::path& dir, const std::string& data) {
  fs::create_directories(dir);
  write_file(dir / "INDEX", index_bytes({{data, 1000, 1010, 1}}));
  write_file(dir / fs::u8path(data), sample_bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

folva_test::RunResult run_exe(const fs::path& dir, const std::vector<std::string>& args) {
  return run_with_args(dir, args, "", FOLVA_WINDOWS_RUNNER);
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Omega in Greek and in Latin letters were one name through the ANSI code
// page's best fit; Japanese became "??".
TEST(WindowsNames, LettersBeyondTheCodePage) {
  ScratchDir scratch;
  write_catalogue(scratch.path / "U" / fs::u8path(u8"Ωmega"), u8"Ωdata");
  write_catalogue(scratch.path / "U" / "Omega", "ODATA");
  write_catalogue(scratch.path / "U" / fs::u8path(u8"日本"), u8"日本");

  const auto tree = run_exe(scratch.path, {"--tree", "U", "-o", "O"});
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_TRUE(fs::is_regular_file(scratch.path / "O" / fs::u8path(u8"Ωmega/Ωdata.txt")))
      << tree.out;
  EXPECT_TRUE(fs::is_regular_file(scratch.path / "O" / "Omega" / "ODATA.txt")) << tree.out;
  EXPECT_TRUE(fs::is_regular_file(scratch.path / "O" / fs::u8path(u8"日本/日本.txt"))) << tree.out;
  EXPECT_FALSE(fs::exists(scratch.path / "O" / "Omega" / fs::u8path(u8"Ωdata.txt")));
  // Report lines show the letters as they are, with Windows separators.
  EXPECT_TRUE(contains(tree.out, u8"O\\Ωmega\\Ωdata.txt: 10 lines\r\n")) << tree.out;
  EXPECT_TRUE(contains(tree.out, u8"O\\日本\\日本.txt: 10 lines\r\n")) << tree.out;
  EXPECT_FALSE(contains(tree.out, "\\x")) << tree.out;

  // Listed: the directory shown as it is, the data file found.
  const auto list = run_exe(scratch.path, {"--list", "--tree", "U"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(contains(list.out, u8"U\\Ωmega")) << list.out;
  // The entry's name stays escaped as on every system; its data file is found.
  EXPECT_TRUE(contains(list.out, "\\xce\\xa9data")) << list.out;
  EXPECT_TRUE(contains(list.out, "10  ok")) << list.out;

  // Paged: one page for each catalogue.
  const auto page = run_exe(scratch.path, {"--html", "--tree", "U", "-o", "H"});
  EXPECT_EQ(page.status, 0) << page.err;
  for (const char* name : {u8"Ωmega", "Omega", u8"日本"}) {
    EXPECT_FALSE(list_dir(scratch.path / "H" / fs::u8path(name)).empty()) << name << page.out;
  }
}

// "a." is its own directory, never "a": its catalogue is read and its
// tables written in "O/a.", the other's in "O/a".
TEST(WindowsNames, DirectoryEndingInADot) {
  ScratchDir scratch;
  write_catalogue(scratch.path / "T" / "a.", "X");
  write_catalogue(scratch.path / "T" / "a", "Y");
  write_catalogue(scratch.path / "T" / "b ", "Z");
  const auto tree = run_exe(scratch.path, {"--tree", "T", "-o", "O"});
  EXPECT_EQ(tree.status, 0) << tree.err << tree.out;
  EXPECT_TRUE(fs::is_regular_file(scratch.path / "O" / "a." / "X.txt")) << tree.out;
  EXPECT_TRUE(fs::is_regular_file(scratch.path / "O" / "a" / "Y.txt")) << tree.out;
  EXPECT_TRUE(fs::is_regular_file(scratch.path / "O" / "b " / "Z.txt")) << tree.out;
  EXPECT_FALSE(fs::exists(scratch.path / "O" / "a" / "X.txt"));
  EXPECT_FALSE(fs::exists(scratch.path / "O" / "b"));
}

// R/Run1 and R/run1 are one directory to Windows: their tables would be
// one file, so the second is refused and the first kept.
TEST(WindowsNames, NamesDifferingInCaseAreOneOutput) {
  ScratchDir scratch;
  write_catalogue(scratch.path / "R" / "Run1", "SAME");
  write_catalogue(scratch.path / "R" / "run1", "SAME");
  const auto tree = run_exe(scratch.path, {"--tree", "R", "-o", "O"});
  EXPECT_EQ(tree.status, 1) << tree.err << tree.out;
  EXPECT_TRUE(contains(tree.err, "SAME.txt was written for R\\")) << tree.err;
  EXPECT_TRUE(contains(tree.err, "in this run, not written for R\\")) << tree.err;
  std::size_t tables = 0;
  for (const std::string& name : list_dir(scratch.path / "O")) {
    tables += fs::exists(scratch.path / "O" / name / "SAME.txt") ? 1u : 0u;
  }
  EXPECT_EQ(tables, 1u);
}

// Paths in report lines and messages: '\' throughout, never "\x5c".
TEST(WindowsNames, SeparatorsInReportsAndMessages) {
  ScratchDir scratch;
  write_catalogue(scratch.path / "R" / "y2019" / "run07", "X");
  const auto tree = run_exe(scratch.path, {"--tree", "R", "-o", "O/y"});
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_TRUE(contains(tree.out, "O\\y\\y2019\\run07\\X.txt: 10 lines\r\n")) << tree.out;
  EXPECT_FALSE(contains(tree.out, "/")) << tree.out;

  const struct {
    std::string directory;
    std::string shown;
  } missing[] = {{"T5\\c", "T5\\c"}, {"T5/c", "T5\\c"}, {"T5\\x41", "T5\\x5cx41"}};
  for (const auto& c : missing) {
    const auto run = run_exe(scratch.path, {"-C", c.directory, "--all"});
    EXPECT_EQ(run.status, 1) << c.directory;
    EXPECT_TRUE(contains(run.err, "'" + c.shown + "': ")) << c.directory << ": " << run.err;
  }
}

}  // namespace
