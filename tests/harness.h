// Helpers for the tests: a scratch directory, catalogue and data file
// builders, and the one way to run a program in a directory: arguments,
// standard input, environment, limits, a pseudo-terminal, and a start and
// a wait apart for a program to be signalled or talked to while it runs.
#ifndef FOLVA_TESTS_HARNESS_H_
#define FOLVA_TESTS_HARNESS_H_

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace folva_test {

// A new, empty directory of its own under the system's temporary directory
// (mkdtemp on POSIX), removed with everything in it when the object goes.
// When none can be made, the process reports it and aborts.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::filesystem::path path;
};

// One catalogue entry as stored: the 8-byte name field (shorter names are
// padded with spaces; pass a string of 8 bytes to control every byte) and the
// three word pairs in thousandths.
struct StoredEntry {
  std::string name_field;
  std::uint32_t start;
  std::uint32_t end;
  std::uint32_t step;
};

// The 4 bytes of a word pair: high word first, each word little-endian.
std::string word_pair_bytes(std::uint32_t thousandths);

// A 128-byte entry record.
std::string entry_record(const StoredEntry& entry);

// A whole INDEX: a header with `count` (the record count, header included)
// followed by the records of `entries`.
std::string index_bytes(unsigned count, const std::vector<StoredEntry>& entries);

// An INDEX whose count matches its entries.
std::string index_bytes(const std::vector<StoredEntry>& entries);

// Samples as stored: 16-bit little-endian each.
std::string sample_bytes(const std::vector<std::uint16_t>& samples);

// n samples that differ from line to line: sample i is i * 37 modulo 65536.
std::vector<std::uint16_t> ramp(std::size_t n);

// The console output of a catalogue of one entry up to its prompt, with
// the entry's 8-byte name field as listed.
std::string one_entry_dialogue(const std::string& name_field);

bool ends_with(const std::string& text, const std::string& tail);

// How many times `part` occurs in `text`, overlaps included.
std::size_t count_of(const std::string& text, const std::string& part);

// `text` with every "\n" given as `line_end`.
std::string with_line_end(const std::string& text, const std::string& line_end);

void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);

// Everything written to `file`, read from its start; the stream stays open.
std::string stream_text(std::FILE* file);

// Runs a command line through the system's shell (sh, or cmd.exe on
// Windows) and returns its exit status.
int run_command(const std::string& command);

// `text` as one word of a run_command line: in single quotes for sh (so
// that `$`, spaces and quotes stay as they are), in double quotes for cmd.exe.
std::string shell_quoted(const std::string& text);

// Running a program: one options record and one runner, for every test
// that starts the built program (or another of the build's programs).

// What a run gave: the exit status (128 + the signal for a program that a
// signal ended, -1 for one killed at its deadline) and, for the streams
// left to the runner, everything written to them.
struct RunResult {
  int status = -1;
  std::string out;  // everything the program wrote to standard output
  std::string err;  // standard error (under Wine it also holds Wine's notices)
};

// Where one of the program's standard streams is connected.
enum class Stream {
  kCaptured,    // input: `input` from a file; output and error: files read back into RunResult
  kTerminal,    // the pseudo-terminal (RunOptions::terminal)
  kDescriptor,  // the caller's descriptor (RunOptions::in_fd or out_fd)
  kPath,        // output only: the file RunOptions::out_path, made or truncated
  kClosed,      // not open at all when the program starts
};

// Whether the program runs on a fresh pseudo-terminal of its own, in a new
// session, and whether that terminal is the session's controlling one.
enum class Terminal { kNone, kControlling, kNotControlling };

// No limit on a resource.
constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

// How to start a program. Windows runs a program through cmd.exe and
// knows only `args`, `input` and `program`; everything else is POSIX only,
// and `one_core` Linux only.
struct RunOptions {
  std::vector<std::string> args;  // the program's arguments
  std::string input;              // the whole standard input, when it is kCaptured
  std::string program = FOLVA_EXE;
  std::vector<std::pair<std::string, std::string>> env;  // set for the program alone

  Stream in = Stream::kCaptured;
  Stream out = Stream::kCaptured;
  Stream err = Stream::kCaptured;
  int in_fd = -1;        // for in == kDescriptor
  int out_fd = -1;       // for out == kDescriptor
  std::string out_path;  // for out == kPath
  Terminal terminal = Terminal::kNone;

  // Limits and the user it runs as.
  std::uint64_t file_size_limit = kNoLimit;  // RLIMIT_FSIZE, as `ulimit -f` sets it
  std::uint64_t address_space = kNoLimit;    // RLIMIT_AS, as `ulimit -v` sets it
  // The system refuses every new thread (RLIMIT_NPROC 0).
  bool no_threads = false;
  // Held to the first processor it may use (Linux).
  bool one_core = false;
  // Root dropped (user and group 65534), so that permissions apply.
  bool as_nobody = false;
  // The file mode creation mask it starts with; -1: the test's.
  int umask = -1;
  // Ignored when it starts, as nohup ignores SIGHUP (POSIX); the signals
  // that interrupt a run are otherwise at their defaults.
  std::vector<int> ignored_signals;

  // How long wait_program waits before it kills the program; 0: as long as
  // it takes.
  std::chrono::seconds deadline{0};
};

// Runs the program in `dir` and waits for it. Standard output and error,
// when captured, go to files outside `dir`, so that `dir` holds only what
// the program made. POSIX systems start the program directly (fork, chdir,
// exec), so no character of a path or an argument is special, with the
// signals that interrupt a run (SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ)
// at their default actions whatever the test runner ignores; Windows runs
// it through cmd.exe with every word quoted.
RunResult run_program(const std::filesystem::path& dir, const RunOptions& options);

// run_program with `args` and `input`.
RunResult run_with_args(const std::filesystem::path& dir, const std::vector<std::string>& args,
                        const std::string& input = "", const std::string& program = FOLVA_EXE);

// run_program with `input` alone.
RunResult run_program(const std::filesystem::path& dir, const std::string& input,
                      const std::string& program = FOLVA_EXE);

#ifndef _WIN32
// A program started by start_program and not yet reaped, for tests that
// talk to it, signal it or watch it while it runs. Going out of scope kills
// and reaps a program still running and closes the terminal.
struct RunningProgram {
  RunningProgram() = default;
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  ~RunningProgram();

  int pid = -1;  // -1 once reaped
  int status = -1;
  int terminal = -1;  // the pseudo-terminal's master side: what the test types and reads
  // Its other side, held open so that the terminal and its unread input
  // outlive the program.
  int terminal_slave = -1;
  std::chrono::seconds deadline{0};
  std::unique_ptr<ScratchDir> io;  // the captured streams' files
  bool out_captured = false;
  bool err_captured = false;
};

// Starts the program in `dir`; false when it cannot be started (no
// pseudo-terminal to be had, or no new process).
bool start_program(const std::filesystem::path& dir, const RunOptions& options,
                   RunningProgram* program);

// True once the program has ended, which reaps it; does not wait.
bool program_ended(RunningProgram* program);

// Waits for the program to end, killing it at its deadline (status -1),
// and reads back the captured streams.
RunResult wait_program(RunningProgram* program);
#endif

// The names of the files in `dir`, sorted.
std::vector<std::string> list_dir(const std::filesystem::path& dir);

}  // namespace folva_test

#endif  // FOLVA_TESTS_HARNESS_H_
