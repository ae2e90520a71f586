// The table replaces NAME.txt only when complete, and nothing but the table
// is ever written: links named like the table, the catalogue's own files,
// FIFOs, closed standard descriptors, read-only directories, interrupting
// signals at fixed points of a run, threads the system refuses, and readers
// racing several runs. Each case checks the older table's bytes, the
// victim's bytes and the directory listing afterwards. POSIX only: links,
// FIFOs, signals and process limits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/harness.h"
#include "tests/replace_support.h"

namespace fs = std::filesystem;
using folva_test::all_into;
using folva_test::asan_options_with;
using folva_test::index_bytes;
using folva_test::kFiveLines;
using folva_test::kOldTable;
using folva_test::kReplaceDeadline;
using folva_test::kSanitized;
using folva_test::list_dir;
using folva_test::ramp;
using folva_test::read_file;
using folva_test::read_first_line;
using folva_test::run_program;
using folva_test::RunningProgram;
using folva_test::RunOptions;
using folva_test::RunResult;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
using folva_test::start_program;
using folva_test::Stream;
using folva_test::tiny_entries_catalogue;
using folva_test::typed;
using folva_test::unnamed_fault_env;
using folva_test::wait_program;
using folva_test::without_input;
using folva_test::write_file;

namespace {

using Clock = std::chrono::steady_clock;
const char kFinished[] = " Converting Data ...\r\n... Finished.\r\n";

std::string one_entry_output(const std::string& name) {
  std::string field = name;
  field.resize(8, ' ');
  return folva_test::one_entry_dialogue(field);
}

// The catalogue of one entry D (start 10.000, step 0.020, `lines` lines)
// with its data file.
void one_entry_catalogue(const fs::path& dir, std::uint32_t lines) {
  write_file(dir / "INDEX", index_bytes({{"D", 10000, 10000 + 20 * lines, 20}}));
  write_file(dir / "D", sample_bytes(ramp(lines)));
}

// A name like D.txt given to something else, and what must hold after
// converting D over it.
struct LinkCase {
  const char* what;
  std::function<void(const fs::path& dir, const fs::path& outside)> arrange;
  std::function<void(const fs::path& dir, const fs::path& outside)> check;
};

TEST(Replace, LinksNamedLikeTheTableAreReplacedNeverWrittenThrough) {
  const std::string index = index_bytes({{"D", 10000, 10100, 20}});
  const std::string data = sample_bytes(ramp(5));
  const std::string victim = "a file that is not a table\n";
  const LinkCase cases[] = {
      {"symlink to the data file", [](auto& dir, auto&) { fs::create_symlink("D", dir / "D.txt"); },
       [&](auto& dir, auto&) { EXPECT_EQ(read_file(dir / "D"), data); }},
      {"symlink to INDEX", [](auto& dir, auto&) { fs::create_symlink("INDEX", dir / "D.txt"); },
       [&](auto& dir, auto&) { EXPECT_EQ(read_file(dir / "INDEX"), index); }},
      {"symlink outside",
       [&](auto& dir, auto& outside) {
         write_file(outside / "victim", victim);
         fs::create_symlink(outside / "victim", dir / "D.txt");
       },
       [&](auto&, auto& outside) { EXPECT_EQ(read_file(outside / "victim"), victim); }},
      {"dangling symlink outside",
       [](auto& dir, auto& outside) { fs::create_symlink(outside / "newfile", dir / "D.txt"); },
       [](auto&, auto& outside) { EXPECT_EQ(list_dir(outside), std::vector<std::string>{}); }},
      {"hard link to an outside file",
       [&](auto& dir, auto& outside) {
         write_file(outside / "victim", victim);
         fs::create_hard_link(outside / "victim", dir / "D.txt");
       },
       [&](auto&, auto& outside) { EXPECT_EQ(read_file(outside / "victim"), victim); }},
      {"FIFO", [](auto& dir, auto&) { ASSERT_EQ(mkfifo((dir / "D.txt").c_str(), 0666), 0); },
       [](auto&, auto&) {}},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir, outside;
    write_file(dir.path / "INDEX", index);
    write_file(dir.path / "D", data);
    c.arrange(dir.path, outside.path);
    const RunResult outcome = run_program(dir.path, typed("1\n"));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, one_entry_output("D") + kFinished);
    EXPECT_FALSE(fs::is_symlink(dir.path / "D.txt"));
    EXPECT_EQ(read_file(dir.path / "D.txt"), kFiveLines);
    EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"D", "D.txt", "INDEX"}));
    c.check(dir.path, outside.path);
  }
}

TEST(Replace, KeepsThePermissionBitsOfTheTableItReplaces) {
  struct Case {
    const char* what;
    int old_mode;  // the older table's, or -1 for none
    int umask;
    unsigned mode;  // the new table's
  };
  const Case cases[] = {
      {"older table 0604", 0604, 022, 0604},
      {"no older table, umask 022", -1, 022, 0644},
      {"no older table, umask 077", -1, 077, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    one_entry_catalogue(dir.path, 5);
    if (c.old_mode >= 0) {
      write_file(dir.path / "D.txt", kOldTable);
      ASSERT_EQ(chmod((dir.path / "D.txt").c_str(), static_cast<mode_t>(c.old_mode)), 0);
    }
    RunOptions options = typed("1\n");
    options.umask = c.umask;
    ASSERT_EQ(run_program(dir.path, options).status, 0);
    struct stat info;
    ASSERT_EQ(stat((dir.path / "D.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_EQ(read_file(dir.path / "D.txt"), kFiveLines);
  }
}

// FIFOs are never opened as files: each run ends at once.
TEST(Replace, FifosInPlaceOfTheCatalogueOrTheDataEndAtOnce) {
  struct Case {
    const char* what;
    // Makes the directory; leaves in *held a descriptor to close after the
    // run, or -1.
    void (*arrange)(const fs::path& dir, int* held);
    std::string out;
    std::vector<std::string> files;  // afterwards
  };
  const Case cases[] = {
      {"INDEX a FIFO with no writer",
       [](const fs::path& dir, int*) { ASSERT_EQ(mkfifo((dir / "INDEX").c_str(), 0666), 0); },
       "Error: Could not open the file 'INDEX'\r\n",
       {"INDEX"}},
      {"INDEX a FIFO that holds a catalogue, fed once",
       [](const fs::path& dir, int* held) {
         const fs::path fifo = dir / "INDEX";
         ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
         // Held open for reading and writing (as Linux allows), so that the
         // catalogue's bytes wait in it for the program and its writer stays.
         *held = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
         ASSERT_GE(*held, 0);
         const std::string index = index_bytes({{"D", 10000, 10100, 20}});
         ASSERT_EQ(write(*held, index.data(), index.size()), static_cast<ssize_t>(index.size()));
       },
       "Error: Could not open the file 'INDEX'\r\n",
       {"INDEX"}},
      {"the data file a FIFO",
       [](const fs::path& dir, int*) {
         write_file(dir / "INDEX", index_bytes({{"D", 10000, 10100, 20}}));
         ASSERT_EQ(mkfifo((dir / "D").c_str(), 0666), 0);
       },
       one_entry_output("D") + "Error: Could not open the file 'D'\r\n",
       {"D", "INDEX"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    int held = -1;
    ASSERT_NO_FATAL_FAILURE(c.arrange(dir.path, &held));
    const RunResult outcome = run_program(dir.path, typed("1\n"));
    if (held >= 0) close(held);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(list_dir(dir.path), c.files);
  }
}

// With descriptor 0 closed, INDEX must not become standard input: the
// dialogue reads an empty input, not the catalogue's bytes. With 1 and 2
// closed, no file the program opens becomes its output: the dialogue's
// words go nowhere and the table is whole.
TEST(Replace, ClosedStandardDescriptorsAreNotTakenByFiles) {
  ScratchDir dir;
  std::string index = index_bytes({{"D", 10000, 10100, 20}});
  index.resize(4096, '\0');
  index += " 1\n";
  write_file(dir.path / "INDEX", index);
  write_file(dir.path / "D", sample_bytes(ramp(5)));
  RunOptions options = without_input();
  options.in = Stream::kClosed;
  RunResult outcome = run_program(dir.path, options);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out,
            one_entry_output("D") +
                "\r\nError: The input ended before an entry of 'INDEX' was chosen\r\n");
  EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"D", "INDEX"}));

  options = typed("1\n");
  options.out = Stream::kClosed;
  options.err = Stream::kClosed;
  outcome = run_program(dir.path, options);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(read_file(dir.path / "INDEX"), index);
  EXPECT_EQ(read_file(dir.path / "D.txt"), kFiveLines);
  EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"D", "D.txt", "INDEX"}));
}

// INDEX is read once: the entry converted is the one the dialogue listed,
// even when INDEX changes while the dialogue waits for its number.
TEST(Replace, TheEntryConvertedIsTheOneListed) {
  ScratchDir dir;
  one_entry_catalogue(dir.path, 5);
  int in_fds[2];
  int out_fds[2];
  ASSERT_EQ(pipe2(in_fds, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out_fds, O_CLOEXEC), 0);
  RunOptions options = without_input();
  options.in = Stream::kDescriptor;
  options.in_fd = in_fds[0];
  options.out = Stream::kDescriptor;
  options.out_fd = out_fds[1];
  RunningProgram program;
  ASSERT_TRUE(start_program(dir.path, options, &program));
  close(in_fds[0]);
  close(out_fds[1]);
  // Everything up to the prompt, then a catalogue that names another entry.
  const std::string listed = one_entry_output("D");
  std::string out;
  char buffer[4096];
  while (out.size() < listed.size()) {
    const ssize_t got = read(out_fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(out, listed);
  write_file(dir.path / "INDEX", index_bytes({{"E", 10000, 10100, 20}}));
  ASSERT_EQ(write(in_fds[1], "1\n", 2), 2);
  close(in_fds[1]);
  for (ssize_t got; (got = read(out_fds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(got));
  }
  close(out_fds[0]);
  EXPECT_EQ(wait_program(&program).status, 0);
  EXPECT_EQ(out, listed + kFinished);
  EXPECT_EQ(read_file(dir.path / "D.txt"), kFiveLines);
  EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"D", "D.txt", "INDEX"}));
}

// A directory that refuses new files: a writable table of its own is still
// written (in place); without one the run fails and creates nothing; a
// data file found short before anything is written leaves the old table.
// A read-only table in a writable directory is not replaced.
TEST(Replace, ReadOnlyDirectoryOrTable) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* what;
    bool old_table;
    std::uint32_t samples;
    int status;
    std::string table;  // expected D.txt; "-" when there must be none
    mode_t dir_mode = 0555;
    mode_t table_mode = 0666;
  };
  const Case cases[] = {
      {"writable old table", true, 5, 0, kFiveLines},
      {"no table", false, 5, 1, "-"},
      {"short data file", true, 3, 1, kOldTable},
      {"read-only table, writable directory", true, 5, 1, kOldTable, 0777, 0444},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path / "INDEX", index_bytes({{"D", 10000, 10100, 20}}));
    write_file(dir.path / "D", sample_bytes(ramp(c.samples)));
    if (c.old_table) write_file(dir.path / "D.txt", kOldTable);
    // Root ignores permissions; the program then runs as nobody.
    ASSERT_EQ(chmod(dir.path.c_str(), c.dir_mode), 0);
    if (c.old_table) {
      ASSERT_EQ(chmod((dir.path / "D.txt").c_str(), c.table_mode), 0);
    }
    RunOptions options = typed("1\n");
    options.as_nobody = root;
    const RunResult outcome = run_program(dir.path, options);
    EXPECT_EQ(outcome.status, c.status) << outcome.out;
    if (c.table == "-") {
      EXPECT_FALSE(fs::exists(dir.path / "D.txt"));
    } else {
      EXPECT_EQ(read_file(dir.path / "D.txt"), c.table);
    }
    EXPECT_EQ(list_dir(dir.path).size(), c.old_table ? 3u : 2u);
  }
}

// A process limit that refuses every thread, or an address-space limit
// (`ulimit -v`) too small for the threads' buffers and stacks: a scan long
// enough for the conversion in threads, and a run of short entries that the
// batch shares among threads, are converted on the one thread there is,
// with the same tables and reports as an unlimited run.
TEST(Replace, RefusedThreadsLeaveTheWorkToTheOneThread) {
  const std::string index = index_bytes({{"A", 10000, 10000 + 20 * 600000, 20},
                                         {"B", 10000, 10100, 20},
                                         {"C", 10000, 10100, 20},
                                         {"E", 10000, 10100, 20}});
  const std::string long_data = sample_bytes(ramp(600000));
  const std::string short_data = sample_bytes(ramp(5));
  enum Limit { kNone, kNoThreads, kSmallAddressSpace, kLimits };
  std::string tables[kLimits][4];
  RunResult outcomes[kLimits];
  for (int limit = kNone; limit < kLimits; ++limit) {
    if (limit == kSmallAddressSpace && kSanitized) continue;
    SCOPED_TRACE("limit " + std::to_string(limit));
    ScratchDir dir;
    write_file(dir.path / "INDEX", index);
    write_file(dir.path / "A", long_data);
    for (const char* name : {"B", "C", "E"}) write_file(dir.path / name, short_data);
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    RunOptions options = without_input();
    options.args = {"--all"};
    options.as_nobody = geteuid() == 0;
    options.no_threads = limit == kNoThreads;
    // A sanitizer's leak check at exit needs a thread of its own, which the
    // limit refuses too.
    if (options.no_threads) options.env = {asan_options_with("detect_leaks=0")};
    if (limit == kSmallAddressSpace) options.address_space = 8u << 20;
    outcomes[limit] = run_program(dir.path, options);
    EXPECT_EQ(outcomes[limit].status, 0) << outcomes[limit].out;
    const char* names[] = {"A.txt", "B.txt", "C.txt", "E.txt"};
    for (int i = 0; i < 4; ++i) tables[limit][i] = read_file(dir.path / names[i]);
    EXPECT_EQ(list_dir(dir.path).size(), 9u);
    if (limit == kNone) continue;
    EXPECT_EQ(outcomes[limit].out, outcomes[kNone].out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tables[limit][i], tables[kNone][i]) << "table " << i;
  }
  EXPECT_EQ(outcomes[kNone].out.substr(0, 20), "A.txt: 600000 lines\n");
  EXPECT_EQ(tables[kNone][1], kFiveLines);
}

// Address-space limits from 1 MiB up to where the run succeeds, for a
// small entry, one long enough for threads, and the page: never an abort.
// Each run writes the exact file, or ends with status 1 and an "Error: "
// line (or, at the lowest limits, the system cannot even load the program:
// status 127, or the kernel ends its exec), and then the older file is
// kept and no temporary file left.
TEST(Replace, AddressSpaceLimitsNeverAbortAndKeepTheOlderFile) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer reserves far more address space than the limits";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* file;  // the file written
    // The page shows an entry whose plot could not get its memory as one
    // that failed, and is still a whole page.
    bool whole_page = false;
  };
  const Case cases[] = {
      {"a small entry", {"1"}, "S.txt"},
      {"an entry for threads", {"2"}, "L.txt"},
      {"the page", {"--html"}, "INDEX.html", true},
  };
  ScratchDir dir;
  write_file(dir.path / "INDEX",
             index_bytes({{"S", 10000, 10000 + 20 * 2000, 20}, {"L", 10000, 10000 + 600000, 1}}));
  write_file(dir.path / "S", sample_bytes(ramp(2000)));
  write_file(dir.path / "L", sample_bytes(ramp(600000)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options = without_input();
    options.args = c.args;
    ASSERT_EQ(run_program(dir.path, options).status, 0);
    const std::string whole = read_file(dir.path / c.file);
    const std::vector<std::string> files = list_dir(dir.path);
    bool succeeded = false;
    int failures = 0;
    for (std::uint64_t kib = 1024; !succeeded && kib <= 64 * 1024; kib += kib < 4096 ? 32 : 512) {
      SCOPED_TRACE(std::to_string(kib) + " KiB");
      write_file(dir.path / c.file, kOldTable);
      options.address_space = kib << 10;
      const RunResult result = run_program(dir.path, options);
      succeeded = result.status == 0;
      if (succeeded && c.whole_page) {
        EXPECT_TRUE(folva_test::ends_with(read_file(dir.path / c.file), "</body>\n</html>\n"));
      } else if (succeeded) {
        EXPECT_TRUE(read_file(dir.path / c.file) == whole);
      } else {
        ++failures;
        if (result.status == 1) {
          EXPECT_EQ(folva_test::count_of(result.err, "Error: "), 1u) << result.err;
        } else {
          // The system could not start the program at all: the dynamic
          // loader gives up (127) or the kernel ends the exec (SIGSEGV), as
          // for any program, its shortest run too.
          EXPECT_TRUE(result.status == 127 || result.status == 128 + SIGSEGV)
              << result.status << result.err;
          RunOptions version = without_input();
          version.args = {"--version"};
          version.address_space = options.address_space;
          EXPECT_EQ(run_program(dir.path, version).status, result.status);
        }
        EXPECT_EQ(read_file(dir.path / c.file), kOldTable);
      }
      EXPECT_EQ(list_dir(dir.path), files);
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GT(failures, 0);
  }
}

#ifdef FOLVA_CHMOD_FAULT
// The new table takes the older one's permission bits where the file
// system keeps any. One that keeps none (chmod answers ENOSYS, as FAT under
// FUSE does) still gets its table replaced; one that refuses to set them
// (EPERM) is a failure that keeps the older table.
TEST(Replace, AFileSystemWithoutPermissionBitsStillGetsTheTable) {
  struct Case {
    const char* error;
    int status;
    std::string table;
  };
  const Case cases[] = {{"ENOSYS", 0, kFiveLines}, {"EPERM", 1, kOldTable}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ScratchDir dir;
    one_entry_catalogue(dir.path, 5);
    write_file(dir.path / "D.txt", kOldTable);
    RunOptions options = typed("1\n");
    options.env = {{"LD_PRELOAD", FOLVA_CHMOD_FAULT},
                   {"FOLVA_CHMOD_ERRNO", c.error},
                   asan_options_with("verify_asan_link_order=0")};
    const RunResult outcome = run_program(dir.path, options);
    EXPECT_EQ(outcome.status, c.status) << outcome.out;
    EXPECT_EQ(read_file(dir.path / "D.txt"), c.table);
    EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"D", "D.txt", "INDEX"}));
  }
}
#endif

// The bytes of /proc/PID/io's "wchar" line: all the process has written.
long long written_by(pid_t pid) {
  const std::string io = read_file("/proc/" + std::to_string(pid) + "/io");
  const std::size_t at = io.find("wchar: ");
  return at == std::string::npos ? -1 : std::atoll(io.c_str() + at + 7);
}

// True while the process's main thread is in a write to its standard
// output, as /proc/PID/syscall shows it ("NUMBER 0x1 ..."; "running" when
// it is not in a system call).
bool writing_standard_output(pid_t pid) {
  const std::string call = read_file("/proc/" + std::to_string(pid) + "/syscall");
  return call.rfind(std::to_string(SYS_write) + " 0x1 ", 0) == 0;
}

// Waits until the process has written `bytes` and is blocked in a write to
// its standard output, a full pipe; fails the test at the deadline.
void wait_until_blocked(pid_t pid, long long bytes) {
  const auto deadline = Clock::now() + kReplaceDeadline;
  while (Clock::now() < deadline) {
    if (written_by(pid) >= bytes && writing_standard_output(pid)) {
      // Still so a moment later: not a write on its way through.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (writing_standard_output(pid)) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "the program never blocked on its output after " << bytes << " bytes";
}

// Waits until the process has written `bytes`; fails the test at the
// deadline.
void wait_until_written(pid_t pid, long long bytes) {
  const auto deadline = Clock::now() + kReplaceDeadline;
  while (Clock::now() < deadline) {
    const long long now = written_by(pid);
    ASSERT_GE(now, 0) << "/proc/" << pid << "/io cannot be read";
    if (now >= bytes) return;
  }
  ADD_FAILURE() << "the program never wrote " << bytes << " bytes";
}

// A close-on-exec pipe of one page, filled so that a writer may put `room`
// more bytes into it before it blocks (the whole page when `room` is -1).
// Returns the page's size, or -1 when the pipe cannot be had.
long one_page_pipe(int fds[2], long long room) {
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const long page = fcntl(fds[1], F_SETPIPE_SZ, 4096);
  if (page <= 0 || room < 0 || room >= page) return page;
  const std::string filler(static_cast<std::size_t>(page - room), 'f');
  return write(fds[1], filler.data(), filler.size()) == static_cast<ssize_t>(filler.size()) ? page
                                                                                            : -1;
}

// A signal at a fixed point of a long conversion over an older table:
// afterwards D.txt is the old table or the complete new one, and no
// temporary file is left, whatever the signal. Standard output is a pipe
// of one page, filled beforehand so that the program blocks on a chosen
// flush: the progress line (the table was started, nothing is written) or
// the closing line (the table is in place); or the signal comes once half
// of the table's bytes are written. Where the system keeps the temporary
// file unnamed (Linux), nothing is left even after SIGKILL; where it is
// named (as under the shim that hides /proc/self/fd/), the handler removes
// it, and only SIGKILL, which no handler sees, leaves it.
void expect_interruptions_leave_no_partial_table(bool named_temporary) {
  constexpr std::uint32_t kLines = 3000000;
  ScratchDir dir;
  one_entry_catalogue(dir.path, kLines);
  ASSERT_EQ(run_program(dir.path, typed("1\n")).status, 0);
  const std::string new_table = read_file(dir.path / "D.txt");
  const auto kTableBytes = static_cast<long long>(new_table.size());
  const std::string dialogue = one_entry_output("D");
  const std::string progress = " Converting Data ...\r\n";
  const std::vector<std::string> files = {"D", "D.txt", "INDEX"};

  enum Point { kTableStarted, kTableHalfWritten, kTableInPlace };
  for (const Point point : {kTableStarted, kTableHalfWritten, kTableInPlace}) {
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
    int tries_left = 10;  // rounds in which the signal may come too late
    for (int k = 0; k < 4; ++k) {
      const int signal_number = signals[k];
      SCOPED_TRACE("point " + std::to_string(point) + ", signal " + std::to_string(signal_number));
      write_file(dir.path / "D.txt", kOldTable);
      long long room = -1;  // what the program may write before it blocks
      if (point == kTableStarted) room = static_cast<long long>(dialogue.size());
      if (point == kTableInPlace) room = static_cast<long long>(dialogue.size() + progress.size());
      int pipe_fds[2];
      ASSERT_GT(one_page_pipe(pipe_fds, room), 0);
      RunOptions options = typed("1\n");
      options.out = Stream::kDescriptor;
      options.out_fd = pipe_fds[1];
      if (named_temporary) options.env = unnamed_fault_env();
      RunningProgram program;
      ASSERT_TRUE(start_program(dir.path, options, &program));
      const pid_t pid = program.pid;
      close(pipe_fds[1]);
      if (point == kTableHalfWritten) {
        wait_until_written(pid, kTableBytes / 2);
      } else {
        wait_until_blocked(pid, room + (point == kTableInPlace ? kTableBytes : 0));
      }
      kill(pid, signal_number);
      const int status = wait_program(&program).status;
      close(pipe_fds[0]);
      if (point == kTableHalfWritten && status == 0 && tries_left > 0) {
        // Nothing holds the program half-way: on a busy machine it may
        // write the other half before the signal comes. Then it must have
        // finished cleanly; the round is tried again.
        EXPECT_EQ(read_file(dir.path / "D.txt"), new_table);
        EXPECT_EQ(list_dir(dir.path), files);
        --tries_left;
        --k;
        continue;
      }
      EXPECT_EQ(status, 128 + signal_number);
      const std::string table = read_file(dir.path / "D.txt");
      if (point == kTableInPlace) {
        EXPECT_TRUE(table == new_table) << table.size() << " bytes";
      } else {
        EXPECT_EQ(table, kOldTable);
      }
      std::vector<std::string> left = list_dir(dir.path);
      if (named_temporary && signal_number == SIGKILL && point != kTableInPlace) {
        // The one temporary file SIGKILL leaves: named as docs/files.md says.
        const auto temporary = std::find_if(left.begin(), left.end(), [](const std::string& name) {
          return name.rfind(".D.txt.", 0) == 0 && name.size() == 13;
        });
        ASSERT_NE(temporary, left.end());
        fs::remove(dir.path / *temporary);
        left.erase(temporary);
      }
      EXPECT_EQ(left, files);
    }
  }
}

TEST(Replace, InterruptionLeavesTheOldTableOrTheNewOneAndNoTemporaryFile) {
  expect_interruptions_leave_no_partial_table(false);
}

#ifdef FOLVA_UNNAMED_FAULT
TEST(Replace, InterruptionRemovesANamedTemporaryFile) {
  expect_interruptions_leave_no_partial_table(true);
}
#endif

// SIGPIPE from a reader that went away (`folva | head -c 1`) ends the run
// the usual way, and the older table stays: the reader gone before the
// start, or going while the program is blocked on the progress line with
// the table started.
TEST(Replace, ClosedOutputPipeKeepsTheOldTable) {
  ScratchDir dir;
  one_entry_catalogue(dir.path, 5);
  const std::string dialogue = one_entry_output("D");
  for (const bool table_started : {false, true}) {
    SCOPED_TRACE(table_started ? "reader goes once the table is started" : "reader gone");
    write_file(dir.path / "D.txt", kOldTable);
    const long long room = table_started ? static_cast<long long>(dialogue.size()) : -1;
    int pipe_fds[2];
    ASSERT_GT(one_page_pipe(pipe_fds, room), 0);
    if (!table_started) close(pipe_fds[0]);
    RunOptions options = typed("1\n");
    options.out = Stream::kDescriptor;
    options.out_fd = pipe_fds[1];
    RunningProgram program;
    ASSERT_TRUE(start_program(dir.path, options, &program));
    const pid_t pid = program.pid;
    close(pipe_fds[1]);
    if (table_started) {
      wait_until_blocked(pid, room);
      close(pipe_fds[0]);
    }
    EXPECT_EQ(wait_program(&program).status, 128 + SIGPIPE);
    EXPECT_EQ(read_file(dir.path / "D.txt"), kOldTable);
    EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"D", "D.txt", "INDEX"}));
  }
}

// Signals that whoever started the program ignores (nohup, a shell's
// background job) stay ignored: SIGHUP and SIGINT sent while the batch is
// busy end nothing, and every table is converted.
TEST(Replace, IgnoredSignalsStayIgnored) {
  constexpr int kEntries = 3000;
  ScratchDir dir;
  tiny_entries_catalogue(dir.path, kEntries, false);
  int pipe_fds[2];
  ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  RunOptions options = all_into(pipe_fds[1]);
  options.ignored_signals = {SIGHUP, SIGINT};
  RunningProgram program;
  ASSERT_TRUE(start_program(dir.path, options, &program));
  close(pipe_fds[1]);
  read_first_line(pipe_fds[0]);
  kill(program.pid, SIGHUP);
  kill(program.pid, SIGINT);
  std::string rest;
  char buffer[4096];
  for (ssize_t got = 0; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    rest.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipe_fds[0]);
  EXPECT_EQ(wait_program(&program).status, 0);
  EXPECT_TRUE(folva_test::ends_with(rest, std::to_string(kEntries) + " converted, 0 failed\n"))
      << rest.substr(rest.size() > 200 ? rest.size() - 200 : 0);
  for (int i = 1; i <= kEntries; i += 997) {
    EXPECT_EQ(read_file(dir.path / ("E" + std::to_string(i) + ".txt")), kFiveLines);
  }
}

#ifdef FOLVA_SYNC_TRACE
// With --sync the table reaches the device before it takes its name and
// its directory after, with named temporary files and unnamed ones, over
// an older table and where there was none; without --sync nothing is
// flushed.
TEST(Replace, SyncFlushesTheTableBeforeItsNameAndTheDirectoryAfter) {
  struct Case {
    bool sync;
    bool named_temporary;
    bool older_table;
    std::string calls;
  };
  const Case cases[] = {
      {true, false, true, "fsync file\nlink\nrename\nfsync directory\n"},
      {true, false, false, "fsync file\nlink\nfsync directory\n"},
      {true, true, true, "fsync file\nrename\nfsync directory\n"},
      {true, true, false, "fsync file\nrename\nfsync directory\n"},
      {false, false, true, "link\nrename\n"},
      {false, true, false, "rename\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sync ? "--sync" : "no --sync") +
                 (c.named_temporary ? ", named" : ", unnamed") +
                 (c.older_table ? ", older table" : ", no table"));
    ScratchDir dir;
    ScratchDir log;
    one_entry_catalogue(dir.path, 5);
    if (c.older_table) write_file(dir.path / "D.txt", kOldTable);
    RunOptions options = without_input();
    options.args = {"1"};
    if (c.sync) options.args.insert(options.args.begin(), "--sync");
    std::string preload = FOLVA_SYNC_TRACE;
    if (c.named_temporary) preload += std::string(":") + FOLVA_UNNAMED_FAULT;
    options.env = {{"LD_PRELOAD", preload},
                   {"FOLVA_SYNC_LOG", (log.path / "calls").string()},
                   asan_options_with("verify_asan_link_order=0")};
    EXPECT_EQ(run_program(dir.path, options).status, 0);
    EXPECT_EQ(read_file(dir.path / "D.txt"), kFiveLines);
    EXPECT_EQ(fs::exists(log.path / "calls") ? read_file(log.path / "calls") : "", c.calls);
    EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"D", "D.txt", "INDEX"}));
  }
}

// With --sync every directory that -o makes is flushed in its parent, up
// to the first that existed, before the table in it is written: for one
// catalogue and for a tree's.
TEST(Replace, SyncFlushesEveryDirectoryMadeInItsParent) {
  struct Case {
    std::vector<std::string> args;
    std::string catalogue;  // below the working directory
    std::string calls;      // "@" for the working directory
  };
  const Case cases[] = {
      {{"--sync", "-o", "out/new/deep", "1"},
       ".",
       "mkdir out/new\nfsync directory @/out\nmkdir out/new/deep\nfsync directory @/out/new\n"
       "fsync file\nlink\nfsync directory @/out/new/deep\n"},
      {{"--sync", "-q", "--tree", "t", "-o", "out/new"},
       "t/a",
       "mkdir out/new\nfsync directory @/out\nmkdir out/new/a\nfsync directory @/out/new\n"
       "fsync file\nlink\nfsync directory @/out/new/a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[3]);
    ScratchDir dir;
    ScratchDir log;
    fs::create_directories(dir.path / c.catalogue);
    fs::create_directories(dir.path / "out");
    one_entry_catalogue(dir.path / c.catalogue, 5);
    RunOptions options = without_input();
    options.args = c.args;
    options.env = {{"LD_PRELOAD", FOLVA_SYNC_TRACE},
                   {"FOLVA_SYNC_LOG", (log.path / "calls").string()},
                   {"FOLVA_SYNC_PATHS", "1"},
                   asan_options_with("verify_asan_link_order=0")};
    EXPECT_EQ(run_program(dir.path, options).status, 0);
    std::string expected = c.calls;
    const std::string here = fs::canonical(dir.path).string();
    for (std::size_t at = expected.find('@'); at != std::string::npos;
         at = expected.find('@', at + here.size())) {
      expected.replace(at, 1, here);
    }
    EXPECT_EQ(fs::exists(log.path / "calls") ? read_file(log.path / "calls") : "", expected);
  }
}
#endif

// Several runs on one entry while a reader keeps reading the table: every
// read sees a whole table.
TEST(Replace, ReadersRacingSeveralRunsSeeWholeTables) {
  constexpr std::uint32_t kLines = 200000;
  ScratchDir dir;
  one_entry_catalogue(dir.path, kLines);
  ASSERT_EQ(run_program(dir.path, typed("1\n")).status, 0);
  const std::string table = read_file(dir.path / "D.txt");
  ASSERT_EQ(std::count(table.begin(), table.end(), '\n'), kLines);

  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, torn{0};
  std::thread reader([&] {
    while (!done) {
      if (read_file(dir.path / "D.txt") != table) ++torn;
      ++reads;
    }
  });
  std::vector<std::thread> runs;
  std::atomic<int> failed{0};
  for (int i = 0; i < 8; ++i) {
    runs.emplace_back([&] {
      if (run_program(dir.path, typed("1\n")).status != 0) ++failed;
    });
  }
  for (std::thread& t : runs) t.join();
  done = true;
  reader.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_GT(reads, 0);
  EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"D", "D.txt", "INDEX"}));
}

}  // namespace
