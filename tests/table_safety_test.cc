// What a table may never do, on POSIX and on Windows alike: replace a file
// that is INDEX or an entry's data file by another name (a link, or a name
// that Windows reads as another), or let the temporary files of runs that
// died pile up beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/live_outputs.h"
#include "tests/harness.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using folva_test::index_bytes;
using folva_test::list_dir;
using folva_test::ramp;
using folva_test::read_file;
using folva_test::run_with_args;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
using folva_test::write_file;

namespace {

#ifdef _WIN32
const char kEol[] = "\r\n";
#else
const char kEol[] = "\n";
#endif

const std::string kOldTable = "an older table\r\n";
const std::string kFiveLines =
    " 10.00\t     0\r\n 10.02\t     5\r\n 10.04\t    21\r\n 10.06\t    48\r\n 10.08\t    86\r\n";

// A catalogue whose first entry's table would be a catalogue file by another
// name: converting entry 1 is refused and every file keeps its bytes.
struct CatalogueFileCase {
  const char* what;
  std::vector<std::string> names;  // the entries' data names
  std::string table;               // entry 1's table, which must not be written
  std::function<void(const fs::path& dir)> arrange;
  bool read_only_directory = false;
};

TEST(TableSafety, ATableThatIsACatalogueFileByAnotherNameIsRefused) {
  const std::string data = sample_bytes(ramp(5));
  const std::string other = sample_bytes(ramp(7));
  const CatalogueFileCase cases[] = {
      {"the table a hard link to the entry's own data file",
       {"A"},
       "A.txt",
       [](auto& dir) { fs::create_hard_link(dir / "A", dir / "A.txt"); }},
      {"the table a hard link to INDEX",
       {"A"},
       "A.txt",
       [](auto& dir) { fs::create_hard_link(dir / "INDEX", dir / "A.txt"); }},
      {"the table a hard link to another entry's data",
       {"A", "B"},
       "A.txt",
       [](auto& dir) { fs::create_hard_link(dir / "B", dir / "A.txt"); }},
#ifndef _WIN32
      {"another entry's data a symbolic link to the table",
       {"A", "B"},
       "A.txt",
       [&](auto& dir) {
         fs::remove(dir / "B");
         write_file(dir / "A.txt", other);
         fs::create_symlink("A.txt", dir / "B");
       }},
      {"the entry's own data a symbolic link to the table, in place",
       {"A"},
       "A.txt",
       [&](auto& dir) {
         fs::remove(dir / "A");
         write_file(dir / "A.txt", data);
         fs::create_symlink("A.txt", dir / "A");
       },
       true},
#else
      // Windows drops the dots and spaces that end a name and ignores case:
      // X.txt. and x.TXT. are the file X.txt.
      {"another entry's data named with a dot at its end",
       {"X", "X.txt."},
       "X.txt",
       [&](auto& dir) { write_file(dir / "X.txt", other); }},
      {"another entry's data named with a dot at its end, but for case",
       {"X", "x.TXT.."},
       "X.txt",
       [&](auto& dir) { write_file(dir / "X.txt", other); }},
#endif
  };
  for (const CatalogueFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::vector<folva_test::StoredEntry> entries;
    for (const std::string& name : c.names) {
      entries.push_back({name, 10000, 10100, 20});
      if (name.back() != '.') write_file(dir.path / name, name == "A" ? data : other);
    }
    write_file(dir.path / "INDEX", index_bytes(entries));
    c.arrange(dir.path);
    std::vector<std::pair<std::string, std::string>> before;
    for (const std::string& name : list_dir(dir.path)) {
      before.emplace_back(name, read_file(dir.path / name));
    }
#ifndef _WIN32
    if (c.read_only_directory) {
      ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
    }
#endif
    const auto result = run_with_args(dir.path, {"1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(folva_test::ends_with(result.err, "Error: The file '" + c.table +
                                                      "' is listed in 'INDEX' and is not "
                                                      "overwritten" +
                                                      kEol))
        << result.err;
    std::vector<std::pair<std::string, std::string>> after;
    for (const std::string& name : list_dir(dir.path)) {
      after.emplace_back(name, read_file(dir.path / name));
    }
    EXPECT_EQ(after, before);
  }
}

// A file of the name a temporary file of D.txt gets, and whether a process
// holds it as a live run holds its own.
struct LeftFile {
  std::string name;
  bool held;
  bool removed;  // by the next run that writes D.txt
};

#ifdef _WIN32
// A live run's hold: a handle that shares no deletion.
struct Hold {
  HANDLE handle = INVALID_HANDLE_VALUE;
  explicit Hold(const fs::path& path)
      : handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~Hold() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  bool ok() const { return handle != INVALID_HANDLE_VALUE; }
};
#else
// A live run's hold: the lock on the file.
struct Hold {
  int fd = -1;
  explicit Hold(const fs::path& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd >= 0 && flock(fd, LOCK_EX) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~Hold() {
    if (fd >= 0) close(fd);
  }
  bool ok() const { return fd >= 0; }
};
#endif

// What a run killed while it wrote D.txt leaves (a temporary file that no
// process holds) goes with the next run that writes D.txt, over an older
// table or none; one that a live run holds stays, and so do files that
// only look like one (another table's, or a name of the user's).
TEST(TableSafety, TemporaryFilesOfDeadRunsGoWithTheNextRun) {
  const LeftFile files[] = {
      {".D.txt.0abcd1", false, true},  {".D.txt.9zz0z2", false, true},
      {".D.txt.1abcd2", true, false},  {".E.txt.0abcd1", false, false},
      {".D.txt.backup", false, false}, {".D.txt.0abcd12", false, false},
      {"D.txt.0abcd1", false, false},
  };
  for (const bool older_table : {false, true}) {
    SCOPED_TRACE(older_table ? "over an older table" : "no older table");
    ScratchDir dir;
    write_file(dir.path / "INDEX", index_bytes({{"D", 10000, 10100, 20}}));
    write_file(dir.path / "D", sample_bytes(ramp(5)));
    if (older_table) write_file(dir.path / "D.txt", kOldTable);
    std::vector<std::string> expected = {"D", "D.txt", "INDEX"};
    for (const LeftFile& file : files) {
      write_file(dir.path / file.name, " 10.00\t     0\r\n 10.0");
      if (!file.removed) expected.push_back(file.name);
    }
    std::sort(expected.begin(), expected.end());
    const Hold hold(dir.path / ".D.txt.1abcd2");
    ASSERT_TRUE(hold.ok());
    const auto result = run_with_args(dir.path, {"1"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(dir.path / "D.txt"), kFiveLines);
    EXPECT_EQ(list_dir(dir.path), expected);
  }
}

#ifndef _WIN32
// Written to an output directory, a table is still refused when it is a
// catalogue's file by identity: another entry's data a symbolic link to
// the table there, or the table there a hard link to INDEX.
TEST(TableSafety, ATableInAnOutputDirectoryThatIsACatalogueFileIsRefused) {
  for (const bool hard_link_to_index : {false, true}) {
    SCOPED_TRACE(hard_link_to_index ? "a hard link to INDEX" : "a data name linked to the table");
    ScratchDir dir;
    write_file(dir.path / "INDEX", index_bytes({{"A", 10000, 10100, 20}, {"B", 10000, 10100, 20}}));
    write_file(dir.path / "A", sample_bytes(ramp(5)));
    fs::create_directory(dir.path / "out");
    if (hard_link_to_index) {
      write_file(dir.path / "B", sample_bytes(ramp(5)));
      fs::create_hard_link(dir.path / "INDEX", dir.path / "out" / "A.txt");
    } else {
      write_file(dir.path / "out" / "A.txt", sample_bytes(ramp(7)));
      fs::create_symlink("out/A.txt", dir.path / "B");
    }
    const std::string before = read_file(dir.path / "out" / "A.txt");
    const auto result = run_with_args(dir.path, {"-o", "out", "1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(folva_test::ends_with(
        result.err, "Error: The file 'A.txt' is listed in 'INDEX' and is not overwritten\n"))
        << result.err;
    EXPECT_EQ(read_file(dir.path / "out" / "A.txt"), before);
    EXPECT_EQ(list_dir(dir.path / "out"), std::vector<std::string>{"A.txt"});
  }
}

// An output directory that is the catalogue's own under another name (a
// link to it): a table there of another entry's data name is that data
// file, and is refused.
TEST(TableSafety, ATableInTheCatalogueDirectoryUnderAnotherNameIsRefused) {
  ScratchDir dir;
  write_file(dir.path / "INDEX",
             index_bytes({{"A", 10000, 10100, 20}, {"A.txt", 10000, 10100, 20}}));
  write_file(dir.path / "A", sample_bytes(ramp(5)));
  write_file(dir.path / "A.txt", sample_bytes(ramp(7)));
  fs::create_directory_symlink(".", dir.path / "same");
  const std::string before = read_file(dir.path / "A.txt");
  const auto result = run_with_args(dir.path, {"-o", "same", "1"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("'A.txt' is listed in 'INDEX' and is not overwritten"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(read_file(dir.path / "A.txt"), before);
}

// In a directory of thousands of files, which a run does not list for a
// single table, what a run killed while it wrote D.txt left under the
// names it gives first still goes with the next run; one a live run holds
// stays.
TEST(TableSafety, TemporaryFilesOfDeadRunsGoInALargeDirectory) {
  ScratchDir dir;
  write_file(dir.path / "INDEX", index_bytes({{"D", 10000, 10100, 20}}));
  write_file(dir.path / "D", sample_bytes(ramp(5)));
  write_file(dir.path / "D.txt", kOldTable);
  std::vector<std::string> expected = {"D", "D.txt", "INDEX"};
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "padding-file-" + std::to_string(i);
    write_file(dir.path / name, "");
    expected.push_back(name);
  }
  const std::string target = (dir.path / "D.txt").string();
  const std::string held = fs::path(folva::temporary_name(target, 1, "/", 0)).filename().string();
  expected.push_back(held);
  for (unsigned attempt = 0; attempt < folva::kProbedNames; ++attempt) {
    write_file(folva::temporary_name(target, attempt, "/", 0), " 10.00\t     0\n 10.0");
  }
  std::sort(expected.begin(), expected.end());
  const Hold hold(dir.path / held);
  ASSERT_TRUE(hold.ok());
  const auto result = run_with_args(dir.path, {"1"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read_file(dir.path / "D.txt"), kFiveLines);
  EXPECT_EQ(list_dir(dir.path), expected);
}

// Names with control bytes: the command-line modes show every name in a
// message as --list shows it (\xHH), so that a carriage return or an
// escape sequence never reaches the terminal and a line feed never splits
// a message; the dialogue prints the name's bytes as they are.
TEST(TableSafety, HostileNamesInMessages) {
  struct Case {
    const char* what;
    std::string name;
    std::uint32_t samples;  // in the data file; 0: no data file
    std::string shown;      // the name as the modes show it
    std::string sentence;   // the message with "%s" for the name
  };
  const Case cases[] = {
      {"carriage return and erase line", "\r\x1b[2K", 0, "\\x0d\\x1b[2K",
       "Error: Could not open the file '%s'"},
      {"a line feed", "ok\nA.txt", 0, "ok\\x0aA.txt", "Error: Could not open the file '%s'"},
      {"a backslash and a byte above ASCII", "a\\\xe9", 3, "a\\x5c\\xe9",
       "Error: The file '%s' holds 3 samples, fewer than the 5 needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path / "INDEX", index_bytes({{c.name, 10000, 10100, 20}}));
    if (c.samples > 0) write_file(dir.path / c.name, sample_bytes(ramp(c.samples)));
    const std::size_t at = c.sentence.find("%s");
    const auto message = [&](const std::string& name) {
      return std::string(c.sentence).replace(at, 2, name);
    };
    for (const char* mode : {"1", "--all"}) {
      const auto result = run_with_args(dir.path, {mode});
      EXPECT_EQ(result.status, 1) << mode;
      EXPECT_EQ(result.err, message(c.shown) + kEol) << mode;
    }
    const auto dialogue = folva_test::run_program(dir.path, "1\n");
    EXPECT_EQ(dialogue.status, 1);
    EXPECT_TRUE(folva_test::ends_with(dialogue.out, message(c.name) + "\r\n")) << dialogue.out;
  }
}
#endif

}  // namespace
