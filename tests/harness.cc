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
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace fs = std::filesystem;

namespace folva_test {
namespace {

#ifdef _WIN32
std::string unique_suffix() {
  static std::atomic<unsigned> counter{0};
  std::random_device device;
  std::ostringstream s;
  s << std::hex << device() << '-' << counter++ << '-'
    << std::chrono::steady_clock::now().time_since_epoch().count();
  return s.str();
}
#endif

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
  std::string pattern = (base / "folva-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    give_up("could not make a directory '" + pattern + "': " + std::strerror(errno));
  }
  path = pattern;
#endif
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Directories the tests made unwritable must not block the clean-up.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path, ignored);
}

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

std::string entry_record(const EntrySpec& entry) {
  std::string record(128, '\0');
  std::string name = entry.name_field;
  if (name.size() < 8) name.append(8 - name.size(), ' ');
  record.replace(0, 8, name.substr(0, 8));
  record.replace(18, 4, word_pair_bytes(entry.start));
  record.replace(22, 4, word_pair_bytes(entry.end));
  record.replace(30, 4, word_pair_bytes(entry.step));
  return record;
}

std::string index_bytes(unsigned count, const std::vector<EntrySpec>& entries) {
  std::string bytes(128, '\0');
  bytes[0] = static_cast<char>(count & 0xff);
  bytes[1] = static_cast<char>((count >> 8) & 0xff);
  for (const EntrySpec& entry : entries) bytes += entry_record(entry);
  return bytes;
}

std::string index_bytes(const std::vector<EntrySpec>& entries) {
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

std::vector<std::uint16_t> ramp(std::size_t n) {
  std::vector<std::uint16_t> samples(n);
  for (std::size_t i = 0; i < n; ++i) samples[i] = static_cast<std::uint16_t>(i * 37 % 65536);
  return samples;
}

std::string one_entry_dialogue(const std::string& name_field) {
  return "*** FOLVA.EXE ***\r\n\r\n Total Number of Identified Data :  1\r\n [ 1] " + name_field +
         "\r\n Select No. of Data ( 1 -  1) : ";
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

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
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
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
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

RunResult run_with_args(const fs::path& dir, const std::vector<std::string>& args,
                        const std::string& input, const std::string& program) {
  ScratchDir io;
  const std::string in = (io.path / "stdin").string();
  const std::string out = (io.path / "stdout").string();
  const std::string err = (io.path / "stderr").string();
  write_file(in, input);
  RunResult result;
#ifdef _WIN32
  std::string command = "cd /d " + shell_quoted(dir.string()) + " && " + shell_quoted(program);
  for (const std::string& arg : args) command += " " + shell_quoted(arg);
  result.status = run_command(command + " < " + shell_quoted(in) + " > " + shell_quoted(out) +
                              " 2> " + shell_quoted(err));
#else
  // Everything the child needs is prepared before fork, which leaves it
  // only system calls to make.
  const std::string dir_name = dir.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  static const char kChildFailed[] = "folva test harness: could not start the program\n";

  const pid_t pid = fork();
  if (pid < 0) give_up(std::string("fork failed: ") + std::strerror(errno));
  if (pid == 0) {
    const int in_fd = open(in.c_str(), O_RDONLY | O_CLOEXEC);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in_fd >= 0 && out_fd >= 0 && err_fd >= 0 && dup2(in_fd, STDIN_FILENO) >= 0 &&
        dup2(out_fd, STDOUT_FILENO) >= 0 && dup2(err_fd, STDERR_FILENO) >= 0 &&
        chdir(dir_name.c_str()) == 0) {
      execv(program.c_str(), argv.data());
    }
    const ssize_t ignored = write(STDERR_FILENO, kChildFailed, sizeof kChildFailed - 1);
    static_cast<void>(ignored);
    _exit(127);
  }
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) give_up(std::string("waitpid failed: ") + std::strerror(errno));
  }
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
#endif
  result.out = read_file(out);
  result.err = read_file(err);
  return result;
}

RunResult run_program(const fs::path& dir, const std::string& input, const std::string& program) {
  return run_with_args(dir, {}, input, program);
}

std::vector<std::string> list_dir(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(dir))
    names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace folva_test
