// --update and --report on generated trees: which tables are current (the
// data file, INDEX and the table compared at the file system's full
// resolution; a link is never current; each format on its own), a table
// left by a write in place that failed midway, the page, and the JSON
// Lines report's records, names and totals. POSIX.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

using folva_test::index_bytes;
using folva_test::ramp;
using folva_test::read_file;
using folva_test::RunOptions;
using folva_test::RunResult;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
using folva_test::write_file;

RunResult run(const fs::path& dir, const std::vector<std::string>& args) {
  RunOptions options;
  options.args = args;
  return folva_test::run_program(dir, options);
}

// Sets the time a file was last written, to the nanosecond.
void set_time(const fs::path& path, long seconds, long nanoseconds) {
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct timespec time_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mtim;
}

// root/a (A1, A2) and root/b (B1), every file dated at 1000 s.
void write_archive(const fs::path& root) {
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  write_file(root / "a" / "INDEX",
             index_bytes({{"A1", 10000, 10100, 20}, {"A2", 10000, 10100, 20}}));
  write_file(root / "b" / "INDEX", index_bytes({{"B1", 10000, 10100, 20}}));
  for (const char* data : {"a/A1", "a/A2", "b/B1"}) write_file(root / data, sample_bytes(ramp(5)));
  for (const char* file : {"a/INDEX", "b/INDEX", "a/A1", "a/A2", "b/B1"}) {
    set_time(root / file, 1000, 0);
  }
}

// A current table is left as it is (its time unchanged) and counted; a
// data file, an INDEX or a table one nanosecond off, and a link in a
// table's place, have their tables written again; another format's
// tables are their own.
TEST(Update, WritesOnlyWhatIsMissingOrOlder) {
  ScratchDir dir;
  write_archive(dir.path / "root");
  const RunResult first = run(dir.path, {"-u", "--tree", "root", "-o", "out"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out,
            "out/a/A1.txt: 5 lines\nout/a/A2.txt: 5 lines\nout/b/B1.txt: 5 lines\n"
            "2 catalogues, 3 converted, 0 up to date, 0 failed\n");
  // Without --update the summary keeps its words.
  EXPECT_EQ(run(dir.path, {"-q", "--tree", "root", "-o", "out"}).out,
            "2 catalogues, 3 converted, 0 failed\n");
  for (const char* table : {"a/A1.txt", "a/A2.txt", "b/B1.txt"}) {
    set_time(dir.path / "out" / table, 1000, 1);  // one nanosecond after its data
  }
  const RunResult unchanged = run(dir.path, {"-u", "--tree", "root", "-o", "out"});
  EXPECT_EQ(unchanged.out, "2 catalogues, 0 converted, 3 up to date, 0 failed\n");
  EXPECT_EQ(time_of(dir.path / "out" / "a" / "A1.txt").tv_nsec, 1);

  struct Case {
    const char* what;
    const char* file;  // under dir, its time set to 1000 s + `nanoseconds`
    long nanoseconds;
    std::string out;
  };
  const Case cases[] = {
      {"a data file newer by a nanosecond", "root/a/A2", 2, "out/a/A2.txt: 5 lines\n"},
      {"a table as old as its data", "out/b/B1.txt", 0, "out/b/B1.txt: 5 lines\n"},
      {"an INDEX newer", "root/a/INDEX", 2, "out/a/A1.txt: 5 lines\nout/a/A2.txt: 5 lines\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* table : {"a/A1.txt", "a/A2.txt", "b/B1.txt"}) {
      set_time(dir.path / "out" / table, 1000, 1);
    }
    set_time(dir.path / c.file, 1000, c.nanoseconds);
    const RunResult result = run(dir.path, {"-u", "--tree", "root", "-o", "out"});
    EXPECT_EQ(result.status, 0);
    const std::size_t written = folva_test::count_of(c.out, "\n");
    EXPECT_EQ(result.out, c.out + "2 catalogues, " + std::to_string(written) + " converted, " +
                              std::to_string(3 - written) + " up to date, 0 failed\n");
    set_time(dir.path / c.file, 1000, 0);
  }

  // A link in a table's place is replaced, even to a newer file.
  write_file(dir.path / "elsewhere", "x");
  fs::remove(dir.path / "out" / "b" / "B1.txt");
  fs::create_symlink(dir.path / "elsewhere", dir.path / "out" / "b" / "B1.txt");
  EXPECT_EQ(run(dir.path, {"-u", "-q", "--tree", "root", "-o", "out"}).out,
            "2 catalogues, 1 converted, 2 up to date, 0 failed\n");
  EXPECT_FALSE(fs::is_symlink(dir.path / "out" / "b" / "B1.txt"));
  EXPECT_EQ(read_file(dir.path / "elsewhere"), "x");

  // The xy tables are looked at alone: none is there yet.
  EXPECT_EQ(run(dir.path, {"-u", "-q", "-f", "xy", "--tree", "root", "-o", "out"}).out,
            "2 catalogues, 3 converted, 0 up to date, 0 failed\n");
  EXPECT_EQ(run(dir.path, {"-u", "-q", "-f", "xy,classic", "--tree", "root", "-o", "out"}).out,
            "2 catalogues, 0 converted, 3 up to date, 0 failed\n");
  // Named entries and --all count the same way.
  EXPECT_EQ(run(dir.path / "root" / "a", {"-u", "1-2"}).out,
            "A1.txt: 5 lines\nA2.txt: 5 lines\n2 converted, 0 up to date, 0 failed\n");
  EXPECT_EQ(run(dir.path / "root" / "a", {"-u", "--all"}).out,
            "0 converted, 2 up to date, 0 failed\n");
}

// A table that a write in place (in a directory that refuses new files)
// left unfinished is dated before its data, so the next run writes it
// again instead of taking the rest of it for current; so is an empty
// table, which is what an interruption leaves of one it could not date.
TEST(Update, AnUnfinishedTableInPlaceIsNeverCurrent) {
  ScratchDir dir;
  const std::vector<folva_test::StoredEntry> entries = {{"D", 10000, 10000 + 20 * 4000, 20}};
  write_file(dir.path / "INDEX", index_bytes(entries));
  write_file(dir.path / "D", sample_bytes(ramp(4000)));
  write_file(dir.path / "D.txt", "old\r\n");
  set_time(dir.path / "D.txt", 500, 0);  // older than its data
  set_time(dir.path / "INDEX", 1000, 0);
  set_time(dir.path / "D", 1000, 0);
  ASSERT_EQ(chmod((dir.path / "D.txt").c_str(), 0666), 0);
  // The run that owns the table may date it; root runs the program as nobody.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown((dir.path / "D.txt").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
  RunOptions options;
  options.args = {"-u", "1"};
  options.as_nobody = root;        // root ignores the directory's permissions
  options.file_size_limit = 8192;  // the write in place fails midway
  const RunResult cut = folva_test::run_program(dir.path, options);
  EXPECT_EQ(cut.status, 1);
  EXPECT_LT(time_of(dir.path / "D.txt").tv_sec, 1000);
  options.file_size_limit = folva_test::kNoLimit;
  const RunResult again = folva_test::run_program(dir.path, options);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "D.txt: 4000 lines\n");
  EXPECT_EQ(folva_test::count_of(read_file(dir.path / "D.txt"), "\r\n"), 4000u);
  // Complete, it is dated now and current.
  EXPECT_EQ(folva_test::run_program(dir.path, options).out, "");
  ASSERT_EQ(truncate((dir.path / "D.txt").c_str(), 0), 0);
  EXPECT_EQ(folva_test::run_program(dir.path, options).out, "D.txt: 4000 lines\n");
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
}

// The page, and the NeXus file where the build has it, are written again
// only when older than INDEX or a data file.
TEST(Update, PageAndNexusFileOnlyWhenOlder) {
  struct Case {
    const char* mode;
    const char* file;
    const char* written;
  };
  std::vector<Case> cases = {{"--html", "INDEX.html", "INDEX.html: 2 entries, 2 plotted\n"}};
#ifdef FOLVA_HAVE_HDF5
  cases.push_back({"--nexus", "INDEX.nxs", "INDEX.nxs: 2 entries\n"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ScratchDir dir;
    write_archive(dir.path / "root");
    const fs::path a = dir.path / "root" / "a";
    const std::string current = std::string(c.file) + ": up to date\n";
    EXPECT_EQ(run(a, {"-u", c.mode}).out, c.written);
    EXPECT_EQ(run(a, {"-u", c.mode}).out, current);
    set_time(a / c.file, 1000, 0);
    EXPECT_EQ(run(a, {"-u", c.mode}).out, c.written);
    EXPECT_EQ(run(a, {c.mode}).out, c.written);
    // Each catalogue of a tree is asked the same.
    EXPECT_NE(run(dir.path, {"-u", c.mode, "--tree", "root"}).out.find("root/a/" + current),
              std::string::npos);
  }
}

// One line for each table written, up to date or failed, in order, then
// the totals; a catalogue that fails as a whole is one record; names are
// escaped as --list shows them; "-" puts the records on standard output
// and the lines for people on standard error. The file appears whole.
TEST(Report, RecordsEveryTableThenTheTotals) {
  ScratchDir dir;
  write_archive(dir.path / "root");
  fs::create_directories(dir.path / "root" / "c");
  write_file(dir.path / "root" / "c" / "INDEX", "");  // too short to read
  write_file(dir.path / "root" / "a" / "INDEX",
             index_bytes({{"A1", 10000, 10100, 20}, {"A\"\xe9", 10000, 10100, 20}}));
  const RunResult result =
      run(dir.path, {"-u", "--report=r.jsonl", "-f", "xy", "--tree", "root", "-o", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "out/a/A1.xy: 5 lines\nout/b/B1.xy: 5 lines\n"
            "3 catalogues, 2 converted, 0 up to date, 2 failed\n");
  EXPECT_EQ(read_file(dir.path / "r.jsonl"),
            "{\"catalogue\":\"root/a\",\"entry\":1,\"data\":\"A1\",\"table\":\"out/a/A1.xy\","
            "\"format\":\"xy\",\"points\":5,\"status\":\"written\"}\n"
            "{\"catalogue\":\"root/a\",\"entry\":2,\"data\":\"A\\\"\\\\xe9\",\"table\":"
            "\"out/a/A\\\"\\\\xe9.xy\",\"format\":\"xy\",\"points\":5,\"status\":\"failed\","
            "\"error\":\"Could not open the file 'A\\\"\\\\xe9'\",\"reason\":\"No such file or "
            "directory\",\"error_code\":2}\n"
            "{\"catalogue\":\"root/b\",\"entry\":1,\"data\":\"B1\",\"table\":\"out/b/B1.xy\","
            "\"format\":\"xy\",\"points\":5,\"status\":\"written\"}\n"
            "{\"catalogue\":\"root/c\",\"status\":\"failed\",\"error\":\"The file 'INDEX' ends "
            "before record 0\"}\n"
            "{\"summary\":true,\"catalogues\":3,\"converted\":2,\"up_to_date\":0,\"failed\":2}\n");

  const RunResult again =
      run(dir.path, {"-u", "--report=-", "-f", "xy", "--tree", "root/b", "-o", "out/b"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out,
            "{\"catalogue\":\"root/b\",\"entry\":1,\"data\":\"B1\",\"table\":\"out/b/B1.xy\","
            "\"format\":\"xy\",\"points\":5,\"status\":\"up to date\"}\n"
            "{\"summary\":true,\"catalogues\":1,\"converted\":0,\"up_to_date\":1,\"failed\":0}\n");
  EXPECT_EQ(again.err, "1 catalogues, 0 converted, 1 up to date, 0 failed\n");
  // Without --update the totals have no count of tables up to date; a
  // report that cannot be created is a failure before anything is written.
  const RunResult plain = run(dir.path / "root" / "b", {"--report=-", "--all"});
  EXPECT_EQ(plain.err, "B1.txt: 5 lines\n");
  EXPECT_EQ(folva_test::count_of(plain.out,
                                 "\"summary\":true,\"catalogues\":1,\"converted\":1,\"failed\":0}"),
            1u);
  const RunResult refused = run(dir.path, {"--report=no/such/r.jsonl", "--tree", "root"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_FALSE(fs::exists(dir.path / "root" / "a" / "A1.txt"));
}

}  // namespace
