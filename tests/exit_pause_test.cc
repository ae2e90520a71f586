// Runs the built program with a pseudo-terminal as its console. With its
// output on the terminal every dialogue ends with the closing prompt and
// waits for Enter typed there, whatever standard input is; a terminal it
// cannot read is reported; redirected output ends at once and leaves the
// terminal alone, as do the command-line modes. Every wait has a deadline, after which the program
// is killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace fs = std::filesystem;
using folva_test::index_bytes;
using folva_test::RunningProgram;
using folva_test::RunOptions;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
using folva_test::Stream;
using folva_test::Terminal;
using folva_test::write_file;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long any wait on the program lasts before the test gives up.
constexpr std::chrono::seconds kDeadline{10};
// How long a program that should be waiting for Enter is watched for an
// early end.
constexpr milliseconds kWatch{300};

const std::string kListing = folva_test::one_entry_dialogue("AB12    ");
const std::string kDone = " Converting Data ...\r\n... Finished.\r\n";
const std::string kNoIndex = "Error: Could not open the file 'INDEX'\r\n";
const std::string kClosingPrompt = "\r\n \r\n Press Enter to continue \r\n";

void write_catalogue(const fs::path& dir) {
  write_file(dir / "INDEX", index_bytes({{"AB12", 10000, 10100, 20}}));
  write_file(dir / "AB12", sample_bytes({0, 16, 255, 256, 65535}));
}

// One run of the program on a fresh pseudo-terminal. A run the test leaves
// behind is killed.
struct Session {
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (pipe_out >= 0) close(pipe_out);
  }

  RunningProgram program;  // its status once it has ended
  int pipe_out = -1;       // the read end when standard output is a pipe
  std::string terminal;    // everything the program wrote to the terminal
  std::string piped;       // everything it wrote to the pipe
};

// A run in `dir` with the terminal as its controlling terminal and as its
// standard input, output and error.
RunOptions on_terminal() {
  RunOptions options;
  options.terminal = Terminal::kControlling;
  options.in = Stream::kTerminal;
  options.out = Stream::kTerminal;
  options.err = Stream::kTerminal;
  options.deadline = kDeadline;
  return options;
}

// Reaps `pid` if it has ended, leaving its exit status in *status.
bool reaped(pid_t pid, int* status) {
  int raw = 0;
  if (waitpid(pid, &raw, WNOHANG) != pid) return false;
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
  return true;
}

// Waits for `pid` until the deadline; kills it when it is still running.
bool reaped_in_time(pid_t pid, int* status) {
  const auto give_up = Clock::now() + kDeadline;
  while (!reaped(pid, status)) {
    if (Clock::now() >= give_up) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return false;
    }
    usleep(10000);
  }
  return true;
}

bool ended(Session* s) { return folva_test::program_ended(&s->program); }

// Starts the program in `dir`; with `to_pipe`, its standard output is a
// pipe whose read end the session keeps.
bool start(Session* s, const fs::path& dir, RunOptions options, bool to_pipe = false) {
  int pipe_fds[2] = {-1, -1};
  if (to_pipe) {
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
    options.out = Stream::kDescriptor;
    options.out_fd = pipe_fds[1];
    s->pipe_out = pipe_fds[0];
  }
  const bool started = folva_test::start_program(dir, options, &s->program);
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  return started;
}

void type(Session* s, const std::string& keys) {
  ASSERT_EQ(write(s->program.terminal, keys.data(), keys.size()),
            static_cast<ssize_t>(keys.size()));
}

// Waits up to `wait` for output and collects what arrives; false when
// nothing did.
bool pump(Session* s, milliseconds wait) {
  pollfd fds[2] = {{s->program.terminal, POLLIN, 0}, {s->pipe_out, POLLIN, 0}};
  if (poll(fds, 2, static_cast<int>(wait.count())) <= 0) return false;
  char buffer[4096];
  bool got = false;
  if ((fds[0].revents & POLLIN) != 0) {
    const ssize_t n = read(s->program.terminal, buffer, sizeof buffer);
    if (n > 0) s->terminal.append(buffer, static_cast<std::size_t>(n));
    got = n > 0;
  }
  if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
    const ssize_t n = read(s->pipe_out, buffer, sizeof buffer);
    if (n > 0) {
      s->piped.append(buffer, static_cast<std::size_t>(n));
    } else {
      close(s->pipe_out);
      s->pipe_out = -1;
    }
    got = true;
  }
  return got;
}

// Collects output until the terminal has shown `text`; false at the deadline.
bool terminal_shows(Session* s, const std::string& text) {
  const auto give_up = Clock::now() + kDeadline;
  while (s->terminal.find(text) == std::string::npos) {
    if (ended(s) || Clock::now() >= give_up) return false;
    pump(s, milliseconds(20));
  }
  return true;
}

// Collects output until the program has ended and its last output has
// arrived; false when it is still running at the deadline.
bool runs_to_end(Session* s) {
  const auto give_up = Clock::now() + kDeadline;
  while (!ended(s)) {
    if (Clock::now() >= give_up) return false;
    pump(s, milliseconds(20));
  }
  while (pump(s, milliseconds(100))) {
  }
  return true;
}

// True when the program is still running, and has written nothing more,
// after a while.
bool keeps_waiting(Session* s) {
  const std::string before = s->terminal;
  const auto until = Clock::now() + kWatch;
  while (Clock::now() < until) {
    pump(s, milliseconds(20));
    if (ended(s)) return false;
  }
  return s->terminal == before;
}

TEST(ExitPause, WaitsForEnterOnTheTerminal) {
  struct Case {
    const char* what;
    bool with_catalogue;
    std::string stdin_bytes;  // empty: standard input is the terminal
    const char* entry;        // typed at the dialogue's prompt, if any
    std::string before_pause;
    const char* enter;  // what ends the wait
    int status;
  };
  const Case cases[] = {
      // The dialogue leaves " more words" unread on the entry line.
      {"conversion typed at the console", true, "", "1 more words\r", kListing + kDone, "\r", 0},
      {"missing INDEX", false, "", nullptr, kNoIndex, "\r", 1},
      {"standard input from a file of empty lines", true, "1\n" + std::string(5000, '\n'), nullptr,
       kListing + kDone, "\r", 0},
      {"end of input typed at the closing prompt", false, "", nullptr, kNoIndex, "\x04", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (c.with_catalogue) write_catalogue(dir.path);
    RunOptions options = on_terminal();
    if (!c.stdin_bytes.empty()) {
      options.in = Stream::kCaptured;
      options.input = c.stdin_bytes;
    }
    Session s;
    ASSERT_TRUE(start(&s, dir.path, options));
    if (c.entry != nullptr) {
      ASSERT_TRUE(terminal_shows(&s, kListing)) << s.terminal;
      type(&s, c.entry);
    }
    ASSERT_TRUE(terminal_shows(&s, kClosingPrompt)) << s.terminal;
    EXPECT_TRUE(keeps_waiting(&s)) << "ended before Enter with status " << s.program.status;
    EXPECT_EQ(s.terminal, c.before_pause + kClosingPrompt);
    type(&s, c.enter);
    ASSERT_TRUE(runs_to_end(&s)) << "still waiting after Enter";
    EXPECT_EQ(s.program.status, c.status);
    EXPECT_EQ(s.terminal, c.before_pause + kClosingPrompt);
  }
}

// The error a process in a new session, without a controlling terminal,
// gets when it opens its terminal device; -1 when the probe fails.
int terminal_error_without_session_terminal() {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setsid() < 0) _exit(255);
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY);
    _exit(fd < 0 ? errno & 0xff : 0);
  }
  int status = -1;
  if (pid < 0 || !reaped_in_time(pid, &status) || status == 255) return -1;
  return status;
}

TEST(ExitPause, ReportsATerminalItCannotReadAndKeepsTheStatus) {
  const int error = terminal_error_without_session_terminal();
  ASSERT_GT(error, 0) << "a new session could open /dev/tty";
  const std::string report = "exit routine error GetLastError=" + std::to_string(error) + " \r\n";
  for (const bool with_catalogue : {true, false}) {
    SCOPED_TRACE(with_catalogue ? "completed conversion" : "missing INDEX");
    ScratchDir dir;
    if (with_catalogue) write_catalogue(dir.path);
    RunOptions options = on_terminal();
    options.terminal = Terminal::kNotControlling;
    options.in = Stream::kCaptured;
    options.input = "1\n";
    Session s;
    ASSERT_TRUE(start(&s, dir.path, options));
    ASSERT_TRUE(runs_to_end(&s)) << "waited without a controlling terminal: " << s.terminal;
    EXPECT_EQ(s.program.status, with_catalogue ? 0 : 1);
    EXPECT_EQ(s.terminal, (with_catalogue ? kListing + kDone : kNoIndex) + kClosingPrompt + report);
  }
}

TEST(ExitPause, RedirectedOutputEndsAtOnceAndLeavesTheTerminalUnread) {
  struct Case {
    const char* what;
    bool to_pipe;
    const char* file;  // when not to a pipe; nullptr: a file in a scratch directory
  };
  const Case cases[] = {
      {"pipe", true, nullptr},
      {"file", false, nullptr},
      {"null device", false, "/dev/null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    ScratchDir io;
    write_catalogue(dir.path);
    RunOptions options = on_terminal();
    options.out = Stream::kPath;
    options.out_path = c.file != nullptr ? std::string(c.file) : (io.path / "stdout").string();
    Session s;
    ASSERT_TRUE(start(&s, dir.path, options, c.to_pipe));
    // Two lines at once: the dialogue reads the first; the second must
    // still be unread on the terminal when the program has ended.
    type(&s, "1\r\r");
    ASSERT_TRUE(runs_to_end(&s)) << "waited with its output redirected";
    EXPECT_EQ(s.program.status, 0);
    EXPECT_EQ(s.terminal, "");
    int unread = -1;
    ASSERT_EQ(ioctl(s.program.terminal_slave, FIONREAD, &unread), 0);
    EXPECT_EQ(unread, 1);
    if (c.to_pipe) {
      EXPECT_EQ(s.piped, kListing + kDone);
    } else if (c.file == nullptr) {
      EXPECT_EQ(folva_test::read_file(options.out_path), kListing + kDone);
    }
  }
}

// A person who types arguments is at a command line: those runs end at
// once on a terminal, with nothing after their own lines.
TEST(ExitPause, CommandLineModesEndWithoutThePrompt) {
  struct Case {
    std::vector<std::string> args;
    std::string terminal;  // standard output and error, both on the terminal
    int status;
  };
  const Case cases[] = {
      {{"1"}, "AB12.txt: 5 lines\n", 0},
      {{"--all"}, "AB12.txt: 5 lines\n", 0},
      {{"2"}, "folva: '2' is beyond the catalogue, which lists 1 entry\nTry 'folva --help'.\n", 2},
      {{"-x"}, "folva: unknown option '-x'\nTry 'folva --help'.\n", 2},
      {{"--all", "-q"}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    ScratchDir dir;
    write_catalogue(dir.path);
    RunOptions options = on_terminal();
    options.args = c.args;
    Session s;
    ASSERT_TRUE(start(&s, dir.path, options));
    ASSERT_TRUE(runs_to_end(&s)) << "waited: " << s.terminal;
    EXPECT_EQ(s.program.status, c.status);
    EXPECT_EQ(s.terminal, c.terminal);
  }
}

}  // namespace
