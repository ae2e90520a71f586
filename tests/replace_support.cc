// What the tests of replacing tables share.
#include "tests/replace_support.h"

#include <unistd.h>

#include <cstdlib>

namespace folva_test {

std::pair<std::string, std::string> asan_options_with(const std::string& more) {
  const char* given = std::getenv("ASAN_OPTIONS");
  // Added options go last because the sanitizer lets a later setting override an earlier one; with
  // the variable unset the value just starts with ':'.
  return {"ASAN_OPTIONS", std::string(given != nullptr ? given : "") + ":" + more};
}

#ifdef FOLVA_UNNAMED_FAULT
std::vector<std::pair<std::string, std::string>> unnamed_fault_env() {
  // The preloaded shim loads ahead of the sanitizer's runtime, which would otherwise refuse to
  // start because it is not first.
  return {{"LD_PRELOAD", FOLVA_UNNAMED_FAULT}, asan_options_with("verify_asan_link_order=0")};
}
#else
std::vector<std::pair<std::string, std::string>> unnamed_fault_env() { return {}; }
#endif

RunOptions typed(const std::string& input) {
  RunOptions options;
  options.input = input;
  options.umask = 022;
  options.deadline = kReplaceDeadline;
  return options;
}

RunOptions without_input() { return typed(""); }

void tiny_entries_catalogue(const std::filesystem::path& dir, int count, bool older_tables) {
  std::vector<StoredEntry> entries;
  const std::string data = sample_bytes(ramp(5));
  for (int i = 1; i <= count; ++i) {
    const std::string name = "E" + std::to_string(i);
    // From 10000 to 10100 in steps of 20 makes five lines, matching the five samples of ramp(5);
    // change both together.
    entries.push_back({name, 10000, 10100, 20});
    write_file(dir / name, data);
    if (older_tables) write_file(dir / (name + ".txt"), kOldTable);
  }
  write_file(dir / "INDEX", index_bytes(entries));
}

RunOptions all_into(int out_fd) {
  RunOptions options = without_input();
  options.args = {"--all"};
  options.out = Stream::kDescriptor;
  options.out_fd = out_fd;
  return options;
}

void read_first_line(int fd) {
  char c = 0;
  // Reading single bytes leaves everything after the newline in the pipe for the caller; end of
  // file or an error also stops the loop.
  while (read(fd, &c, 1) == 1 && c != '\n') {
  }
}

}  // namespace folva_test
