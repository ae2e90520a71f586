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
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace fs = std::filesystem;
using folva_test::index_bytes;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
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

enum class Output { kTerminal, kPipe, kFile };

struct Launch {
  fs::path dir;             // the program's working directory
  bool controlling = true;  // the terminal is its controlling terminal
  fs::path stdin_file;      // empty: standard input is the terminal
  Output output = Output::kTerminal;
  fs::path stdout_file;           // for Output::kFile
  std::vector<std::string> args;  // the program's arguments
};

// One run of the program on a fresh pseudo-terminal. A run the test leaves
// behind is killed.
struct Session {
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  pid_t pid = -1;
  int master = -1;
  // Held open so that the terminal and its unread input outlive the program.
  int slave = -1;
  int pipe_out = -1;     // the read end when standard output is a pipe
  std::string terminal;  // everything the program wrote to the terminal
  std::string piped;     // everything it wrote to the pipe
  int status = -1;       // its exit status once it has ended
};

// Reaps `pid` if it has ended, leaving its exit status in *status.
bool reaped(pid_t pid, int* status) {
  int raw = 0;
  if (waitpid(pid, &raw, WNOHANG) != pid) return false;
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
  return true;
}

void kill_and_reap(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Waits for `pid` until the deadline; kills it when it is still running.
bool reaped_in_time(pid_t pid, int* status) {
  const auto give_up = Clock::now() + kDeadline;
  while (!reaped(pid, status)) {
    if (Clock::now() >= give_up) {
      kill_and_reap(pid);
      return false;
    }
    usleep(10000);
  }
  return true;
}

bool ended(Session* s) {
  if (s->pid > 0 && reaped(s->pid, &s->status)) s->pid = -1;
  return s->pid <= 0;
}

Session::~Session() {
  if (pid > 0) kill_and_reap(pid);
  for (int fd : {master, slave, pipe_out}) {
    if (fd >= 0) close(fd);
  }
}

// The child's side: a new session in which the terminal, opened by name,
// becomes the controlling terminal only when asked; then the program.
[[noreturn]] void become_program(const Launch& launch, const char* slave_name, int pipe_in) {
  if (setsid() < 0) _exit(126);
  const int term = open(slave_name, O_RDWR | O_NOCTTY);
  if (term < 0 || (launch.controlling && ioctl(term, TIOCSCTTY, 0) != 0)) _exit(126);
  const int in = launch.stdin_file.empty() ? term : open(launch.stdin_file.c_str(), O_RDONLY);
  int out = term;
  if (launch.output == Output::kPipe) out = pipe_in;
  if (launch.output == Output::kFile) {
    out = open(launch.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(term, 2) < 0 ||
      chdir(launch.dir.c_str()) != 0) {
    _exit(126);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(FOLVA_EXE));
  for (const std::string& arg : launch.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(FOLVA_EXE, argv.data());
  _exit(127);
}

bool start(Session* s, const Launch& launch) {
  s->master = posix_openpt(O_RDWR | O_NOCTTY);
  if (s->master < 0 || grantpt(s->master) != 0 || unlockpt(s->master) != 0) return false;
  const char* name = ptsname(s->master);
  if (name == nullptr) return false;
  const std::string slave_name = name;
  s->slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  termios mode;
  if (s->slave < 0 || tcgetattr(s->slave, &mode) != 0) return false;
  // Line input as at a console, Enter sending CR and Ctrl-D ending input;
  // no echo and no output processing, so that what the test reads is
  // exactly what the program wrote.
  mode.c_iflag |= ICRNL;
  mode.c_lflag |= ICANON;
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_cc[VEOF] = 4;
  if (tcsetattr(s->slave, TCSANOW, &mode) != 0) return false;
  int pipe_fds[2] = {-1, -1};
  if (launch.output == Output::kPipe && pipe(pipe_fds) != 0) return false;
  for (int fd : {s->master, s->slave, pipe_fds[0], pipe_fds[1]}) {
    if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  s->pid = fork();
  if (s->pid == 0) become_program(launch, slave_name.c_str(), pipe_fds[1]);
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  s->pipe_out = pipe_fds[0];
  return s->pid > 0;
}

void type(Session* s, const std::string& keys) {
  ASSERT_EQ(write(s->master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// Waits up to `wait` for output and collects what arrives; false when
// nothing did.
bool pump(Session* s, milliseconds wait) {
  pollfd fds[2] = {{s->master, POLLIN, 0}, {s->pipe_out, POLLIN, 0}};
  if (poll(fds, 2, static_cast<int>(wait.count())) <= 0) return false;
  char buffer[4096];
  bool got = false;
  if ((fds[0].revents & POLLIN) != 0) {
    const ssize_t n = read(s->master, buffer, sizeof buffer);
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
    ScratchDir io;
    if (c.with_catalogue) write_catalogue(dir.path);
    Launch launch;
    launch.dir = dir.path;
    if (!c.stdin_bytes.empty()) {
      launch.stdin_file = io.path / "stdin";
      write_file(launch.stdin_file, c.stdin_bytes);
    }
    Session s;
    ASSERT_TRUE(start(&s, launch));
    if (c.entry != nullptr) {
      ASSERT_TRUE(terminal_shows(&s, kListing)) << s.terminal;
      type(&s, c.entry);
    }
    ASSERT_TRUE(terminal_shows(&s, kClosingPrompt)) << s.terminal;
    EXPECT_TRUE(keeps_waiting(&s)) << "ended before Enter with status " << s.status;
    EXPECT_EQ(s.terminal, c.before_pause + kClosingPrompt);
    type(&s, c.enter);
    ASSERT_TRUE(runs_to_end(&s)) << "still waiting after Enter";
    EXPECT_EQ(s.status, c.status);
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
    ScratchDir io;
    if (with_catalogue) write_catalogue(dir.path);
    Launch launch;
    launch.dir = dir.path;
    launch.controlling = false;
    launch.stdin_file = io.path / "stdin";
    write_file(launch.stdin_file, "1\n");
    Session s;
    ASSERT_TRUE(start(&s, launch));
    ASSERT_TRUE(runs_to_end(&s)) << "waited without a controlling terminal: " << s.terminal;
    EXPECT_EQ(s.status, with_catalogue ? 0 : 1);
    EXPECT_EQ(s.terminal, (with_catalogue ? kListing + kDone : kNoIndex) + kClosingPrompt + report);
  }
}

TEST(ExitPause, RedirectedOutputEndsAtOnceAndLeavesTheTerminalUnread) {
  struct Case {
    const char* what;
    Output output;
    const char* file;  // for Output::kFile; nullptr: a file in a scratch directory
  };
  const Case cases[] = {
      {"pipe", Output::kPipe, nullptr},
      {"file", Output::kFile, nullptr},
      {"null device", Output::kFile, "/dev/null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    ScratchDir io;
    write_catalogue(dir.path);
    Launch launch;
    launch.dir = dir.path;
    launch.output = c.output;
    launch.stdout_file = c.file != nullptr ? fs::path(c.file) : io.path / "stdout";
    Session s;
    ASSERT_TRUE(start(&s, launch));
    // Two lines at once: the dialogue reads the first; the second must
    // still be unread on the terminal when the program has ended.
    type(&s, "1\r\r");
    ASSERT_TRUE(runs_to_end(&s)) << "waited with its output redirected";
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.terminal, "");
    int unread = -1;
    ASSERT_EQ(ioctl(s.slave, FIONREAD, &unread), 0);
    EXPECT_EQ(unread, 1);
    if (c.output == Output::kPipe) {
      EXPECT_EQ(s.piped, kListing + kDone);
    } else if (c.file == nullptr) {
      EXPECT_EQ(folva_test::read_file(launch.stdout_file), kListing + kDone);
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
      {{"--version"}, "folva " FOLVA_VERSION "\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    ScratchDir dir;
    write_catalogue(dir.path);
    Launch launch;
    launch.dir = dir.path;
    launch.args = c.args;
    Session s;
    ASSERT_TRUE(start(&s, launch));
    ASSERT_TRUE(runs_to_end(&s)) << "waited: " << s.terminal;
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.terminal, c.terminal);
  }
}

}  // namespace
