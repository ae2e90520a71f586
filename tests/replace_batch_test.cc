// Replacing tables during --all under the heaviest faults, each a few
// hundred runs of the program: address-space limits from where threads are
// refused to where the batch succeeds, and signals while the batch's
// workers name, write and rename the temporary files of thousands of tiny
// tables. Afterwards each table is the older one or the new one and no
// temporary file is left. POSIX only: signals and process limits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "tests/replace_support.h"

using folva_test::all_into;
using folva_test::index_bytes;
using folva_test::kFiveLines;
using folva_test::kOldTable;
using folva_test::kSanitized;
using folva_test::kThreadSanitized;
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
using folva_test::tiny_entries_catalogue;
using folva_test::unnamed_fault_env;
using folva_test::wait_program;
using folva_test::without_input;
using folva_test::write_file;

namespace {

// Address-space limits over a batch of short entries that worker threads
// share: a refused allocation on a worker, or on the calling thread while
// workers run, never aborts; each table is the older one or the new one.
// (A single entry under the same limits: replace_test.cc.)
TEST(Replace, AddressSpaceLimitsDuringAllNeverAbort) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer reserves far more address space than the limits";
  constexpr int kEntries = 24;
  ScratchDir dir;
  std::vector<folva_test::StoredEntry> entries;
  for (int i = 1; i <= kEntries; ++i) {
    entries.push_back({"E" + std::to_string(i), 10000, 10000 + 20 * 2000, 20});
    write_file(dir.path / ("E" + std::to_string(i)), sample_bytes(ramp(2000)));
  }
  write_file(dir.path / "INDEX", index_bytes(entries));
  RunOptions options = without_input();
  options.args = {"--all"};
  ASSERT_EQ(run_program(dir.path, options).status, 0);
  const std::string table = read_file(dir.path / "E1.txt");
  const std::vector<std::string> files = list_dir(dir.path);
  // Up to where threads are started and their buffers had, well past the
  // first success; closer steps where the workers' stacks are refused.
  bool succeeded = false;
  for (std::uint64_t kib = 2048; kib <= 16 * 1024;
       kib += kib >= 10 * 1024 && kib < 13 * 1024 ? 16 : 128) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    for (int i = 1; i <= kEntries; ++i)
      write_file(dir.path / ("E" + std::to_string(i) + ".txt"), kOldTable);
    options.address_space = kib << 10;
    const RunResult result = run_program(dir.path, options);
    succeeded = succeeded || result.status == 0;
    EXPECT_TRUE(result.status == 0 || result.status == 1 || result.status == 127 ||
                result.status == 128 + SIGSEGV)
        << result.status << result.err;
    if (result.status == 1) {
      EXPECT_NE(result.err.find("Error: "), std::string::npos);
    }
    for (int i = 1; i <= kEntries; ++i) {
      const std::string now = read_file(dir.path / ("E" + std::to_string(i) + ".txt"));
      EXPECT_TRUE(now == kOldTable || now == table) << "E" << i;
      if (result.status == 0) {
        EXPECT_EQ(now, table);
      }
    }
    EXPECT_EQ(list_dir(dir.path), files);
  }
  EXPECT_TRUE(succeeded);
}

// A signal while the batch's worker threads are naming, writing and
// renaming the temporary files of many tiny tables over older ones: it
// comes once the first report line is out, while the workers are busy
// (SIGPIPE: the reader goes then). Afterwards no temporary file is left and
// every table is the older one or the new one, with named and with unnamed
// temporary files.
void expect_signals_during_all_leave_no_temporary_file(bool named_temporary) {
  constexpr int kEntries = 6000;
  ScratchDir dir;
  tiny_entries_catalogue(dir.path, kEntries, true);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE("signal " + std::to_string(signal_number) + ", round " + std::to_string(round));
      int pipe_fds[2];
      ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
      RunOptions options = all_into(pipe_fds[1]);
      if (named_temporary) options.env = unnamed_fault_env();
      RunningProgram program;
      ASSERT_TRUE(start_program(dir.path, options, &program));
      const pid_t pid = program.pid;
      close(pipe_fds[1]);
      read_first_line(pipe_fds[0]);
      if (signal_number != SIGPIPE) {
        kill(pid, signal_number);
        char buffer[4096];
        while (read(pipe_fds[0], buffer, sizeof buffer) > 0) {
        }
      }
      close(pipe_fds[0]);
      const int status = wait_program(&program).status;
      if (!(kThreadSanitized && status == 0)) {
        EXPECT_EQ(status, 128 + signal_number);
      }
      int old_tables = 0;
      int new_tables = 0;
      for (const std::string& name : list_dir(dir.path)) {
        EXPECT_NE(name[0], '.') << "a temporary file left: " << name;
        if (!folva_test::ends_with(name, ".txt")) continue;
        const std::string table = read_file(dir.path / name);
        old_tables += table == kOldTable;
        new_tables += table == kFiveLines;
      }
      EXPECT_EQ(old_tables + new_tables, kEntries);
      EXPECT_EQ(list_dir(dir.path).size(), 2u * kEntries + 1);
    }
  }
}

TEST(Replace, SignalsDuringAllLeaveNoTemporaryFile) {
  expect_signals_during_all_leave_no_temporary_file(false);
}

#ifdef FOLVA_UNNAMED_FAULT
TEST(Replace, SignalsDuringAllLeaveNoNamedTemporaryFile) {
  expect_signals_during_all_leave_no_temporary_file(true);
}
#endif

}  // namespace
