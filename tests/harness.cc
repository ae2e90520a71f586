/*
 * Builds scratch directories and byte-exact catalogue and sample data for tests, then runs a
 * program in a directory and hands back its status and output. On POSIX, run_program is
 * start_program followed by wait_program: the parent prepares files, arguments and environment and
 * forks, and become_program wires up the child and execs. A RunningProgram carries the state
 * between these calls, and a pid of -1 in it means that there is nothing left to reap.
 * program_ended and wait_program both reap and record the status, so wait_program can still
 * collect the output after program_ended returned true. On Windows the run is one cmd.exe line.
 */
#include "tests/harness.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#ifdef __linux__
#include <sched.h>
#endif
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#endif

namespace fs = std::filesystem;

namespace folva_test {
namespace {

#ifdef _WIN32
// The counter keeps two calls in one process apart even if the random number and the clock repeat;
// the random number and the clock tell processes apart.
std::string unique_suffix() {
  static std::atomic<unsigned> counter{0};
  std::random_device device;
  std::ostringstream s;
  s << std::hex << device() << '-' << counter++ << '-'
    << std::chrono::steady_clock::now().time_since_epoch().count();
  return s.str();
}
#endif

// abort runs no destructors, so scratch directories alive at this point stay on disk.
[[noreturn]] void give_up(const std::string& what) {
  std::fprintf(stderr, "folva test harness: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

ScratchDir::ScratchDir() {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) give_up("no temporary directory: " + error.message());
#ifdef _WIN32
  // create_directory is false when the name is taken: only a new one counts.
  for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
    const fs::path candidate = base / ("folva-test-" + unique_suffix());
    if (fs::create_directory(candidate, error)) path = candidate;
  }
  if (path.empty()) give_up("could not make a directory under '" + base.string() + "'");
#else
  // mkdtemp overwrites the six X characters in place, which is why the string must be writable and
  // holds the real name afterwards.
  std::string pattern = (base / "folva-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    give_up("could not make a directory '" + pattern + "': " + std::strerror(errno));
  }
  path = pattern;
#endif
}

ScratchDir::~ScratchDir() {
  // The error_code overloads keep the destructor from throwing; a failed clean-up goes unreported.
  std::error_code ignored;
  // Directories the tests made unwritable must not block the clean-up.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path, ignored);
}

// Splits the value at 16 bits. For example 70000 is 0x11170: high is 1 and low is 0x1170, so the
// bytes are 01 00 70 11.
std::string word_pair_bytes(std::uint32_t thousandths) {
  const std::uint32_t high = thousandths >> 16;
  const std::uint32_t low = thousandths & 0xffff;
  std::string bytes(4, '\0');
  bytes[0] = static_cast<char>(high & 0xff);
  bytes[1] = static_cast<char>(high >> 8);
  bytes[2] = static_cast<char>(low & 0xff);
  bytes[3] = static_cast<char>(low >> 8);
  return bytes;
}

// Fills the name at offset 0, start at 18, end at 22 and step at 30; every other byte stays zero.
std::string entry_record(const StoredEntry& entry) {
  std::string record(128, '\0');
  std::string name = entry.name_field;
  // Padding keeps the replacement exactly 8 bytes long: a shorter one would shrink the record and
  // shift the fields after it. A longer name is cut to 8 bytes below.
  if (name.size() < 8) name.append(8 - name.size(), ' ');
  record.replace(0, 8, name.substr(0, 8));
  record.replace(18, 4, word_pair_bytes(entry.start));
  record.replace(22, 4, word_pair_bytes(entry.end));
  record.replace(30, 4, word_pair_bytes(entry.step));
  return record;
}

// The count is stored as given, not checked against the entries, so a test can build an INDEX
// whose header disagrees with its records. Only the low 16 bits are kept: 300 is stored as 2c 01.
std::string index_bytes(unsigned count, const std::vector<StoredEntry>& entries) {
  std::string bytes(128, '\0');
  bytes[0] = static_cast<char>(count & 0xff);
  bytes[1] = static_cast<char>((count >> 8) & 0xff);
  for (const StoredEntry& entry : entries) bytes += entry_record(entry);
  return bytes;
}

std::string index_bytes(const std::vector<StoredEntry>& entries) {
  // The header counts as a record: two entries give a count of 3 and 384 bytes.
  return index_bytes(static_cast<unsigned>(entries.size() + 1), entries);
}

std::string sample_bytes(const std::vector<std::uint16_t>& samples) {
  std::string bytes;
  bytes.reserve(samples.size() * 2);
  for (std::uint16_t s : samples) {
    bytes += static_cast<char>(s & 0xff);
    bytes += static_cast<char>(s >> 8);
  }
  return bytes;
}

// Since 37 is odd, no value repeats within 65536 samples. The first wrap comes at sample 1772:
// 1771 * 37 is 65527, and 1772 * 37 is 65564, stored as 28.
std::vector<std::uint16_t> ramp(std::size_t n) {
  std::vector<std::uint16_t> samples(n);
  for (std::size_t i = 0; i < n; ++i) samples[i] = static_cast<std::uint16_t>(i * 37 % 65536);
  return samples;
}

// The name is inserted as it is, neither padded nor cut, so the caller passes all 8 bytes.
std::string one_entry_dialogue(const std::string& name_field) {
  return "*** FOLVA.EXE ***\r\n\r\n Total Number of Identified Data :  1\r\n [ 1] " + name_field +
         "\r\n Select No. of Data ( 1 -  1) : ";
}

bool ends_with(const std::string& text, const std::string& tail) {
  // The size test comes first because the unsigned subtraction would wrap for a tail longer than
  // the text. An empty tail matches.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // Moving on by one character finds overlaps: "aa" occurs twice in "aaa". An empty part is found
  // at each position and at the end, giving the text's size plus one.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Looks at "\n" alone, so a "\r" already in front of it stays: "\r\n" with a line end of "\r\n"
// becomes "\r\r\n".
std::string with_line_end(const std::string& text, const std::string& line_end) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += line_end;
    } else {
      out += c;
    }
  }
  return out;
}

void write_file(const fs::path& path, const std::string& bytes) {
  // Binary mode stops Windows from turning "\n" into "\r\n", which would spoil the exact bytes.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string stream_text(std::FILE* file) {
  // Besides moving to the start, the rewind lets a stream that was just written to be read. The
  // position is left at the end of the file.
  std::rewind(file);
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  return text;
}

int run_command(const std::string& command) {
#ifdef _WIN32
  // cmd.exe /c takes away the first and the last quote of a line that
  // starts with one; a pair around the whole line keeps the inner quotes.
  return std::system(("\"" + command + "\"").c_str());
#else
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
#endif
}

std::string shell_quoted(const std::string& text) {
#ifdef _WIN32
  return "\"" + text + "\"";
#else
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so the quoting is closed, an escaped
  // quote added and the quoting reopened: it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

#ifdef _WIN32
RunResult run_program(const fs::path& dir, const RunOptions& options) {
  // Options that cmd.exe cannot honour abort the test instead of being dropped, so that a test
  // does not pass without the conditions it asked for.
  const bool plain = options.env.empty() && options.in == Stream::kCaptured &&
                     options.out == Stream::kCaptured && options.err == Stream::kCaptured &&
                     options.terminal == Terminal::kNone && options.file_size_limit == kNoLimit &&
                     options.address_space == kNoLimit && !options.no_threads &&
                     !options.one_core && !options.as_nobody && options.umask < 0 &&
                     options.ignored_signals.empty();
  if (!plain) give_up("only arguments and standard input can be given on Windows");
  ScratchDir io;
  const std::string in = (io.path / "stdin").string();
  const std::string out = (io.path / "stdout").string();
  const std::string err = (io.path / "stderr").string();
  write_file(in, options.input);
  // /d lets cd change the drive too, and && keeps the program from running in the wrong directory
  // when cd fails.
  std::string command =
      "cd /d " + shell_quoted(dir.string()) + " && " + shell_quoted(options.program);
  for (const std::string& arg : options.args) command += " " + shell_quoted(arg);
  RunResult result;
  result.status = run_command(command + " < " + shell_quoted(in) + " > " + shell_quoted(out) +
                              " 2> " + shell_quoted(err));
  result.out = read_file(out);
  result.err = read_file(err);
  return result;
}
#else
namespace {

// Decodes a waitpid status by the same rule as run_command: a program ended by SIGKILL (9) gives
// 137.
int exit_status(int raw) {
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
}

// The program's environment: the test's, with `changes` set.
std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string> >& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  for (const auto& [name, value] : changes) {
    // The "=" in the prefix limits the removal to this exact name: setting PATH leaves PATHEXT
    // alone. Removing the old entry first leaves one value for the name, and the last of repeated
    // changes wins.
    const std::string prefix = name + "=";
    env.erase(std::remove_if(env.begin(), env.end(),
                             [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }),
              env.end());
    env.push_back(prefix + value);
  }
  return env;
}

// The pointers lead into the strings' own buffers, so `words` must outlive the result and stay
// unchanged. exec needs the null pointer at the end.
std::vector<char*> pointers_to(std::vector<std::string>* words) {
  std::vector<char*> pointers;
  for (std::string& word : *words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A fresh pseudo-terminal set for line input as at a console: Enter sends
// CR (read as a newline) and Ctrl-D ends the input; no echo and no output
// processing, so that what the test reads is exactly what the program
// wrote. Leaves the master in program->terminal, the slave (held open) in
// program->terminal_slave and the slave's name in *name.
bool open_terminal(RunningProgram* program, std::string* name) {
  // O_NOCTTY keeps the test process from taking this as its own controlling terminal, and
  // O_CLOEXEC keeps the master out of the started program. On any failure below, the descriptors
  // stay in `program` for its destructor to close.
  program->terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (program->terminal < 0 || grantpt(program->terminal) != 0 ||
      unlockpt(program->terminal) != 0) {
    return false;
  }
  const char* slave_name = ptsname(program->terminal);
  if (slave_name == nullptr) return false;
  *name = slave_name;
  program->terminal_slave = open(name->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios mode;
  if (program->terminal_slave < 0 || tcgetattr(program->terminal_slave, &mode) != 0) return false;
  mode.c_iflag |= ICRNL;
  mode.c_lflag |= ICANON;
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_cc[VEOF] = 4;
  return tcsetattr(program->terminal_slave, TCSANOW, &mode) == 0;
}

// In the child, before the program runs: says so on standard error, where
// there is one, and ends with `status`.
[[noreturn]] void child_failed(const char* message, int status) {
  // Plain write and _exit, because stdio and exit handlers copied from the parent are not fit for
  // use after fork: exit could flush the parent's buffered output a second time.
  const ssize_t ignored = write(STDERR_FILENO, message, std::strlen(message));
  static_cast<void>(ignored);
  _exit(status);
}

[[noreturn]] void setup_failed() {
  child_failed("folva test harness: could not set up the program\n", 126);
}

// Holds the calling process to the first processor it may run on; false
// where the system cannot.
bool hold_to_one_core() {
#ifdef __linux__
  // Starts from the allowed set because processor 0 may not be in it: with 2 and 3 allowed, the
  // process is held to 2.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
  std::size_t first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &set)) ++first;
  if (first == CPU_SETSIZE) return false;
  CPU_ZERO(&set);
  CPU_SET(first, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
#else
  return false;
#endif
}

// The child's side of start_program: only system calls, everything else
// prepared before fork (the test may run threads of its own). Ends with
// status 126 when the program's surroundings cannot be set up and 127 when
// it cannot be started.
[[noreturn]] void become_program(const char* dir, const RunOptions& options, const char* terminal,
                                 const char* in_path, const char* out_path, const char* err_path,
                                 char* const argv[], char* const envp[]) {
  int term = -1;
  if (options.terminal != Terminal::kNone) {
    // Only a session leader without a terminal can take a controlling one, so the new session
    // comes before the open and TIOCSCTTY.
    if (setsid() < 0) setup_failed();
    // Without O_NOCTTY the open itself could make this the controlling terminal, and
    // kNotControlling would not hold.
    term = open(terminal, O_RDWR | O_NOCTTY);
    if (term < 0) setup_failed();
    if (options.terminal == Terminal::kControlling && ioctl(term, TIOCSCTTY, 0) != 0) {
      setup_failed();
    }
  }
  // Each standard descriptor in turn; a closed one is closed once all are
  // in place, so that no other takes its number.
  const struct {
    int number;
    Stream stream;
    int fd;
    const char* captured;
    const char* path;
  } streams[] = {
      {STDIN_FILENO, options.in, options.in_fd, in_path, nullptr},
      {STDOUT_FILENO, options.out, options.out_fd, out_path, options.out_path.c_str()},
      {STDERR_FILENO, options.err, -1, err_path, nullptr},
  };
  for (const auto& s : streams) {
    int fd = -1;
    switch (s.stream) {
      case Stream::kCaptured:
        fd = s.number == STDIN_FILENO
                 ? open(s.captured, O_RDONLY | O_CLOEXEC)
                 : open(s.captured, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        break;
      case Stream::kTerminal:
        fd = term;
        break;
      case Stream::kDescriptor:
        fd = s.fd;
        break;
      case Stream::kPath:
        // Only standard output has a path here. For the other two, fd stays -1 and the setup fails
        // with status 126.
        if (s.path != nullptr) fd = open(s.path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        break;
      case Stream::kClosed:
        continue;
    }
    if (fd < 0) setup_failed();
    // dup2 onto itself would keep close-on-exec.
    if (fd == s.number ? fcntl(fd, F_SETFD, 0) != 0 : dup2(fd, s.number) < 0) setup_failed();
  }
  // Done after the streams are open, so a relative out_path is resolved against the test's
  // directory, while a relative program path is resolved against `dir`.
  if (chdir(dir) != 0) setup_failed();
  // Captured output goes to regular files, so this limit applies to it as well.
  if (options.file_size_limit != kNoLimit) {
    const struct rlimit limit = {options.file_size_limit, options.file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) setup_failed();
  }
  // The program is opened before root is dropped: a build tree inside a
  // private directory (a home of mode 0700) is out of nobody's reach by path.
  int program = -1;
  if (options.as_nobody) {
    program = open(argv[0], O_RDONLY | O_CLOEXEC);
    if (program < 0) setup_failed();
  }
  // Comes after the program is opened: open takes the lowest free number and could otherwise land
  // on one just closed. From here on, a failure with standard error closed shows only in the
  // status.
  for (const auto& s : streams) {
    if (s.stream == Stream::kClosed) close(s.number);
  }
  if (options.one_core && !hold_to_one_core()) setup_failed();
  // Set after the output files were made, so it affects only what the program itself creates.
  if (options.umask >= 0) ::umask(static_cast<mode_t>(options.umask));
  // The group goes first: once the user is changed, the process no longer has the right to change
  // its group.
  if (options.as_nobody && (setgid(65534) != 0 || setuid(65534) != 0)) setup_failed();
  // Set after the user changed, so that the program itself still starts;
  // root is not held to it, hence as_nobody.
  const struct rlimit no_processes = {0, 0};
  if (options.no_threads && setrlimit(RLIMIT_NPROC, &no_processes) != 0) setup_failed();
  if (options.address_space != kNoLimit) {
    const struct rlimit limit = {options.address_space, options.address_space};
    if (setrlimit(RLIMIT_AS, &limit) != 0) setup_failed();
  }
  // Whatever the test runner ignores (a job started in the background
  // ignores SIGINT, nohup SIGHUP), the program starts with the defaults.
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
    signal(signal_number, SIG_DFL);
  }
  // Follows the reset to defaults, so a signal in both lists ends up ignored. An ignored signal
  // stays ignored across exec.
  for (const int signal_number : options.ignored_signals) signal(signal_number, SIG_IGN);
  if (program >= 0) {
    fexecve(program, argv, envp);
  } else {
    execve(argv[0], argv, envp);
  }
  // Reached only when exec failed, as a successful exec does not return.
  child_failed("folva test harness: could not start the program\n", 127);
}

}  // namespace

RunningProgram::~RunningProgram() {
  // The test matters: kill with a pid of -1 would signal every process the user may signal. The
  // scratch directory in `io` is removed after this body, when the program is already gone.
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  for (const int fd : {terminal, terminal_slave}) {
    if (fd >= 0) close(fd);
  }
}

// Expects a fresh RunningProgram, since the pid and terminal are overwritten without ending or
// closing earlier ones.
bool start_program(const fs::path& dir, const RunOptions& options, RunningProgram* program) {
  std::string terminal;
  if (options.terminal != Terminal::kNone && !open_terminal(program, &terminal)) return false;
  program->deadline = options.deadline;
  program->io = std::make_unique<ScratchDir>();
  program->out_captured = options.out == Stream::kCaptured;
  program->err_captured = options.err == Stream::kCaptured;
  const std::string in_path = (program->io->path / "stdin").string();
  const std::string out_path = (program->io->path / "stdout").string();
  const std::string err_path = (program->io->path / "stderr").string();
  if (options.in == Stream::kCaptured) write_file(in_path, options.input);
  const std::string dir_name = dir.string();
  // The program's path serves both as argv[0] and as the file to execute; PATH is not searched.
  std::vector<std::string> words = {options.program};
  words.insert(words.end(), options.args.begin(), options.args.end());
  const std::vector<char*> argv = pointers_to(&words);
  std::vector<std::string> env = environment_with(options.env);
  const std::vector<char*> envp = pointers_to(&env);

  program->pid = fork();
  if (program->pid == 0) {
    become_program(dir_name.c_str(), options, terminal.c_str(), in_path.c_str(), out_path.c_str(),
                   err_path.c_str(), argv.data(), envp.data());
  }
  // Tells only whether fork worked. A failed setup or exec in the child shows up later as status
  // 126 or 127.
  return program->pid > 0;
}

bool program_ended(RunningProgram* program) {
  int raw = 0;
  // With WNOHANG, waitpid gives 0 while the program runs. Clearing the pid once it is reaped
  // prevents a later wait or kill on a number the system may have given to another process.
  if (program->pid > 0 && waitpid(program->pid, &raw, WNOHANG) == program->pid) {
    program->status = exit_status(raw);
    program->pid = -1;
  }
  return program->pid <= 0;
}

RunResult wait_program(RunningProgram* program) {
  // Without a deadline, one blocking wait replaces the polling below, retried when a signal
  // interrupts it. The pid is then -1, so the loop further down ends at once.
  if (program->pid > 0 && program->deadline.count() == 0) {
    int raw = 0;
    while (waitpid(program->pid, &raw, 0) < 0) {
      if (errno != EINTR) give_up(std::string("waitpid failed: ") + std::strerror(errno));
    }
    program->status = exit_status(raw);
    program->pid = -1;
  }
  // The time counts from this call, not from the start: a program started 5 seconds ago with a
  // deadline of 10 gets 10 more.
  const auto deadline = std::chrono::steady_clock::now() + program->deadline;
  // The end is checked before the clock, so a program that has already finished keeps its real
  // status even when the deadline has passed.
  while (!program_ended(program)) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(program->pid, SIGKILL);
      // Waiting after the kill leaves no zombie and makes sure the program has stopped writing
      // before its files are read.
      waitpid(program->pid, nullptr, 0);
      program->pid = -1;
      program->status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  RunResult result;
  result.status = program->status;
  // A stream that was not captured leaves its string empty.
  if (program->out_captured) result.out = read_file(program->io->path / "stdout");
  if (program->err_captured) result.err = read_file(program->io->path / "stderr");
  return result;
}

RunResult run_program(const fs::path& dir, const RunOptions& options) {
  RunningProgram program;
  if (!start_program(dir, options, &program)) {
    give_up(std::string("could not start '") + options.program + "': " + std::strerror(errno));
  }
  // The result holds copies of the output, so it outlasts the scratch directory that goes with
  // `program`.
  return wait_program(&program);
}
#endif

RunResult run_with_args(const fs::path& dir, const std::vector<std::string>& args,
                        const std::string& input, const std::string& program) {
  RunOptions options;
  options.args = args;
  options.input = input;
  options.program = program;
  return run_program(dir, options);
}

RunResult run_program(const fs::path& dir, const std::string& input, const std::string& program) {
  return run_with_args(dir, {}, input, program);
}

std::vector<std::string> list_dir(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(dir))
    names.push_back(item.path().filename().string());
  // directory_iterator gives no fixed order, so sorting makes the list comparable. Subdirectories
  // are listed by name but not entered.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace folva_test
