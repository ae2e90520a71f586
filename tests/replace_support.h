// What the tests of replacing tables share: the older table they put in
// place and the table of five samples that replaces it, their runs (a file
// mode creation mask of 022 and a deadline), the environment of a program
// run under a shim, whether a sanitizer is built in, and a catalogue of many
// tiny entries converted by --all. POSIX only.
#ifndef FOLVA_TESTS_REPLACE_SUPPORT_H_
#define FOLVA_TESTS_REPLACE_SUPPORT_H_

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness.h"

namespace folva_test {

constexpr auto kReplaceDeadline = std::chrono::seconds(20);

// What a test writes as NAME.txt before a run, to see whether it is kept.
inline const std::string kOldTable = "an older table\r\n";

// The table the program writes for an entry of five samples (start 10.000,
// step 0.020) from ramp(5).
inline const std::string kFiveLines =
    " 10.00\t     0\r\n 10.02\t     5\r\n 10.04\t    21\r\n 10.06\t    48\r\n 10.08\t    86\r\n";

// A sanitizer reserves far more address space than any limit the tests set.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// ThreadSanitizer may keep a signal that reaches a thread holding it back
// (the batch's workers) pending there, for good: the run may then end as
// if no signal had come.
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitized = true;
#else
constexpr bool kThreadSanitized = false;
#endif
#else
constexpr bool kThreadSanitized = false;
#endif

// ASAN_OPTIONS as the tests got them, with `more` added: for a program that
// runs under a limit or with a library preloaded that the sanitizer would
// otherwise refuse.
std::pair<std::string, std::string> asan_options_with(const std::string& more);

// The environment that preloads the shim hiding /proc/self/fd/ (none where
// the shim is not built).
std::vector<std::pair<std::string, std::string>> unnamed_fault_env();

// A run with `input` as standard input: the file mode creation mask 022
// whatever the test's, and killed at the deadline.
RunOptions typed(const std::string& input);

// The same with an empty standard input.
RunOptions without_input();

// A catalogue of `count` entries E1, E2, ... of five samples each, every
// one with an older table when `older_tables` holds.
void tiny_entries_catalogue(const std::filesystem::path& dir, int count, bool older_tables);

// The options of "folva --all" with its standard output into `out_fd`.
RunOptions all_into(int out_fd);

// Reads `fd` up to and with the first line's end (the batch's first report
// line), or to its end.
void read_first_line(int fd);

}  // namespace folva_test

#endif  // FOLVA_TESTS_REPLACE_SUPPORT_H_
