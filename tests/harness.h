// Helpers for the end-to-end tests: a scratch directory, catalogue and data
// file builders, and a way to run the built program in a directory with
// given standard input, capturing its standard output and exit status.
#ifndef FOLVA_TESTS_HARNESS_H_
#define FOLVA_TESTS_HARNESS_H_

#include <cstdint>
#include <filesystem>
#include <string>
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
struct EntrySpec {
  std::string name_field;
  std::uint32_t start;
  std::uint32_t end;
  std::uint32_t step;
};

// The 4 bytes of a word pair: high word first, each word little-endian.
std::string word_pair_bytes(std::uint32_t thousandths);

// A 128-byte entry record.
std::string entry_record(const EntrySpec& entry);

// A whole INDEX: a header with `count` (the record count, header included)
// followed by the records of `entries`.
std::string index_bytes(unsigned count, const std::vector<EntrySpec>& entries);

// An INDEX whose count matches its entries.
std::string index_bytes(const std::vector<EntrySpec>& entries);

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

struct RunResult {
  int status = -1;
  std::string out;  // everything the program wrote to standard output
  std::string err;  // standard error (under Wine it also holds Wine's notices)
};

// Runs a command line through the system's shell (sh, or cmd.exe on
// Windows) and returns its exit status.
int run_command(const std::string& command);

// `text` as one word of a run_command line: in single quotes for sh (so
// that `$`, spaces and quotes stay as they are), in double quotes for cmd.exe.
std::string shell_quoted(const std::string& text);

// Runs `program` (the built folva by default) with `args` as its arguments,
// `dir` as its working directory and `input` as its whole standard input.
// Standard output and standard error go to files outside `dir`, so that
// `dir` holds only what the program made. POSIX systems start the program
// directly (fork, chdir, exec), so no character of a path or an argument
// is special; Windows runs it through cmd.exe with every word quoted.
RunResult run_with_args(const std::filesystem::path& dir, const std::vector<std::string>& args,
                        const std::string& input = "", const std::string& program = FOLVA_EXE);

// run_with_args without arguments.
RunResult run_program(const std::filesystem::path& dir, const std::string& input,
                      const std::string& program = FOLVA_EXE);

// The names of the files in `dir`, sorted.
std::vector<std::string> list_dir(const std::filesystem::path& dir);

}  // namespace folva_test

#endif  // FOLVA_TESTS_HARNESS_H_
