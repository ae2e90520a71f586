// Shared by the fuzz targets: a scratch directory to run in, in-memory
// streams, and small models of the catalogue and the dialogue written
// independently of the program, against which its output is checked.
#ifndef FOLVA_FUZZ_FUZZ_SUPPORT_H_
#define FOLVA_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace folva_fuzz {

// Reports a broken property on standard error and aborts, which libFuzzer
// records as a finding together with the input that caused it.
[[noreturn]] void fail(const char* what, const std::string& detail);
inline void check(bool ok, const char* what, const std::string& detail = "") {
  if (!ok) fail(what, detail);
}

// A fresh directory `root` (on a memory file system where there is one) with
// an empty directory `work` inside it; everything is removed at exit.
struct Scratch {
  std::string root;
  std::string work;
};
Scratch make_scratch(const char* tag);

// Runs in `dir` from chdir until destruction, then returns to where the
// process was, so that libFuzzer's own relative paths keep working.
struct InDir {
  explicit InDir(const std::string& dir);
  ~InDir();
  InDir(const InDir&) = delete;
  InDir& operator=(const InDir&) = delete;
  int previous;
};

// Removes everything inside `dir`.
void empty_dir(const std::string& dir);

// What a directory holds: each name with its bytes, or "<dir>" for a
// directory inside it.
using DirSnapshot = std::map<std::string, std::string>;
DirSnapshot snapshot(const std::string& dir);
std::string describe(const DirSnapshot& snap);

// A stream reading `bytes` (which must outlive it).
std::FILE* input_stream(const std::string& bytes);

// A stream collecting what is written to it; `finish` closes it and returns
// the bytes.
struct Capture {
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::string finish();
  std::FILE* stream;
  char* data = nullptr;
  std::size_t size = 0;
};

// select_entry in the working directory with `typed` as the input.
struct DialogueRun {
  int status = -1;
  int number = -1;
  std::string out;
};
DialogueRun run_select_entry(const std::string& typed);

// The catalogue as a reader that never trusts a short file sees it.
struct IndexModel {
  bool complete = false;             // the header and every record it counts are there
  long entries = 0;                  // the record count minus 1
  std::vector<std::string> records;  // records 1 to entries, 128 bytes each
};
IndexModel model_index(const std::string& bytes);

// The listing of a complete catalogue: banner, total and the name fields
// five to a line.
std::string expected_listing(const IndexModel& index);
std::string expected_prompt(long entries);

// An entry record decoded by hand.
struct EntryModel {
  std::string name;
  std::uint32_t start = 0;  // thousandths
  std::uint32_t end = 0;
  std::uint32_t step = 0;
};
std::uint32_t word_pair_at(const std::string& record, std::size_t offset);
EntryModel model_entry(const std::string& record);

// How the dialogue answers `input` with a catalogue of `entries` (at least
// 1): status 0 with the chosen number, or 1 when the input ends first;
// `prompts` is how many times the prompt is printed.
struct DialogueModel {
  int status = 1;
  long chosen = 0;
  int prompts = 0;
};
DialogueModel model_dialogue(const std::string& input, long entries);

// The whole-run target's input: a few flags, the INDEX bytes, the bytes of
// the data file named by the chosen entry, and what the user types. Lengths
// are 16-bit little-endian; a truncated input gives shorter parts.
enum RunFlags : std::uint8_t {
  kOldText = 1,    // the text file exists beforehand with other bytes
  kTextIsDir = 2,  // the text file's name is taken by a directory
  kDataIsDir = 4,  // the data file's name is a directory
  kNoData = 8,     // there is no data file
};
struct RunInput {
  std::uint8_t flags = 0;
  std::string index;
  std::string data;
  std::string typed;
};
std::string pack_run_input(const RunInput& input);
RunInput unpack_run_input(const std::uint8_t* bytes, std::size_t size);

}  // namespace folva_fuzz

#endif  // FOLVA_FUZZ_FUZZ_SUPPORT_H_
