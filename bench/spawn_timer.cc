// Times whole processes with nothing in between: starts each command with
// posix_spawn (standard input from a file, standard output and error to
// the null device) and waits for it, the commands in turn, round after
// round, the first of a round rotating, so that a slower stretch of the
// machine hits each alike and none always runs first. Prints a line for
// each command: the median, minimum and maximum of its wall time in
// milliseconds, the median, minimum and maximum of its time over the first
// command's in the same round, the median, minimum and maximum of the CPU
// time it used (user and system, milliseconds), and the command.
//
// Usage: folva_bench_spawn [--remove FILE]... ROUNDS INPUT -- COMMAND ARGS... [-- COMMAND
// ARGS...]... Runs in the working directory; every run must end with status 0. With
// --remove, each FILE is removed before every run, outside the timed part
// (so that a conversion never replaces an older table).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Stats {
  double median, low, high;
};

Stats stats_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

struct Times {
  double wall = -1;  // milliseconds; -1 after a failure
  double cpu = 0;    // user and system, milliseconds
};

double milliseconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// Runs one command to its end.
Times time_run(char* const* argv, const char* input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  int status = 0;
  rusage usage{};
  const bool ok = spawned == 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0;
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
  posix_spawn_file_actions_destroy(&actions);
  Times times;
  if (ok) {
    times.wall = took.count();
    times.cpu = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argv[0];
  std::vector<const char*> removes;
  while (argc > 2 && std::strcmp(argv[1], "--remove") == 0) {
    removes.push_back(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr,
                 "usage: %s [--remove FILE]... ROUNDS INPUT -- COMMAND ARGS... [-- COMMAND "
                 "ARGS...]...\n",
                 program);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const char* input = argv[2];
  std::vector<std::vector<char*>> commands;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      commands.emplace_back();
    } else {
      commands.back().push_back(argv[i]);
    }
  }
  for (auto& command : commands) {
    if (command.empty()) return 2;
    command.push_back(nullptr);
  }
  const std::size_t n = commands.size();
  std::vector<std::vector<double>> walls(n);
  std::vector<std::vector<double>> cpus(n);
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t c = (static_cast<std::size_t>(r) + k) % n;
      for (const char* remove : removes) std::remove(remove);
      const Times t = time_run(commands[c].data(), input);
      if (t.wall < 0) {
        std::fprintf(stderr, "FAIL: '%s' did not end with status 0\n", commands[c][0]);
        return 1;
      }
      walls[c].push_back(t.wall);
      cpus[c].push_back(t.cpu);
    }
  }
  for (std::size_t c = 0; c < n; ++c) {
    const Stats t = stats_of(walls[c]);
    std::vector<double> ratios;
    for (std::size_t r = 0; r < walls[c].size(); ++r) ratios.push_back(walls[c][r] / walls[0][r]);
    const Stats q = stats_of(ratios);
    const Stats u = stats_of(cpus[c]);
    std::string line;
    for (char* const* a = commands[c].data(); *a != nullptr; ++a) line += std::string(" ") + *a;
    std::printf("%.4f %.4f %.4f %.3f %.3f %.3f %.4f %.4f %.4f %s\n", t.median, t.low, t.high,
                q.median, q.low, q.high, u.median, u.low, u.high, line.c_str() + 1);
  }
  return 0;
}
