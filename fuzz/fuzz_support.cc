/*
 * Runs the program's select_entry on memory streams and works out separately what it should have
 * printed. A target enters a scratch directory through InDir, calls run_select_entry there, and
 * compares the result with model_index, expected_listing and model_dialogue. A mismatch goes
 * through check to fail, which ends the process. The list of scratch roots is the state shared
 * between calls, and an exit handler empties the disk of them. The pack and unpack pair turns a
 * RunInput into one flat byte string and back.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/modes/dialogue.h"
#include "catalogue/catalogue.h"

namespace fs = std::filesystem;

namespace folva_fuzz {
namespace {

std::vector<std::string>& scratch_roots() {
  static std::vector<std::string> roots;
  return roots;
}

void remove_scratch_roots() {
  for (const std::string& root : scratch_roots()) {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
}

bool is_space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Backslash is escaped along with the unprintable bytes, so an escape in the report cannot be
// confused with typed text. A line feed becomes \x0a, which puts the whole detail on one line.
std::string printable(const std::string& bytes) {
  std::string text;
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      text += escaped;
    }
  }
  return text;
}

}  // namespace

// std::abort runs no atexit handlers, so the scratch directories of a failed run stay on disk.
void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "folva fuzz: %s\n%s\n", what, printable(detail).c_str());
  std::fflush(stderr);
  std::abort();
}

Scratch make_scratch(const char* tag) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  struct stat info;
  // The memory file system is considered only when TMPDIR is unset or empty; a set TMPDIR wins.
  if ((tmp == nullptr || *tmp == '\0') && stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) &&
      access("/dev/shm", W_OK) == 0) {
    base = "/dev/shm";
  }
  std::string pattern = base + "/folva-fuzz-" + tag + "-XXXXXX";
  // mkdtemp overwrites the XXXXXX in place, so from here on pattern holds the real path.
  check(mkdtemp(pattern.data()) != nullptr, "cannot make a scratch directory", pattern);
  // Calling scratch_roots() first constructs the static vector before the handler is registered.
  // Exit work runs in reverse order, so the handler still finds the vector alive. The empty test
  // registers it once.
  if (scratch_roots().empty()) std::atexit(remove_scratch_roots);
  scratch_roots().push_back(pattern);
  Scratch scratch{pattern, pattern + "/work"};
  fs::create_directory(scratch.work);
  return scratch;
}

// Holds the old directory as an open descriptor, not a path, so the destructor can return with
// fchdir. Nested instances must end in reverse order.
InDir::InDir(const std::string& dir) : previous(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  check(previous >= 0 && chdir(dir.c_str()) == 0, "cannot enter the scratch directory", dir);
}

InDir::~InDir() {
  if (fchdir(previous) != 0) fail("cannot return from the scratch directory", "");
  close(previous);
}

void empty_dir(const std::string& dir) {
  for (const auto& item : fs::directory_iterator(dir)) fs::remove_all(item.path());
}

// Does not descend: a change inside a subdirectory leaves the snapshot equal.
DirSnapshot snapshot(const std::string& dir) {
  DirSnapshot snap;
  for (const auto& item : fs::directory_iterator(dir)) {
    const std::string name = item.path().filename().string();
    if (item.is_directory()) {
      snap[name] = "<dir>";
    } else {
      std::ifstream file(item.path(), std::ios::binary);
      snap[name] =
          std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
  }
  return snap;
}

std::string describe(const DirSnapshot& snap) {
  std::string text;
  for (const auto& [name, bytes] : snap) {
    text += name + " (" + std::to_string(bytes.size()) + " bytes)\n";
  }
  return text;
}

std::FILE* input_stream(const std::string& bytes) {
  // The cast is for fmemopen's signature; a stream opened with "rb" does not write to the buffer.
  std::FILE* stream = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  check(stream != nullptr, "fmemopen failed", bytes);
  return stream;
}

// The stream keeps the addresses of data and size, so a Capture must not move. Both become valid
// only at a flush or close.
Capture::Capture() : stream(open_memstream(&data, &size)) {
  check(stream != nullptr, "open_memstream failed");
}

Capture::~Capture() {
  if (stream != nullptr) std::fclose(stream);
  std::free(data);
}

// The close must come before data and size are read. Clearing stream stops the destructor from
// closing it again, so call this once; the buffer itself is freed by the destructor.
std::string Capture::finish() {
  std::fclose(stream);
  stream = nullptr;
  return std::string(data, size);
}

DialogueRun run_select_entry(const std::string& typed) {
  DialogueRun run;
  std::FILE* in = input_stream(typed);
  Capture out;
  folva::Catalogue catalogue;
  run.status = folva::select_entry(in, out.stream, &catalogue, &run.number);
  std::fclose(in);
  run.out = out.finish();
  return run;
}

IndexModel model_index(const std::string& bytes) {
  IndexModel index;
  if (bytes.size() < 128) return index;
  // The count is little-endian and includes the header record: bytes 08 00 give 8, so 7 entries
  // and 8 * 128 = 1024 bytes needed. A count of 0 gives -1 entries but still needs the header.
  // Bytes past the counted records are ignored.
  const unsigned count =
      static_cast<unsigned char>(bytes[0]) + 256u * static_cast<unsigned char>(bytes[1]);
  index.entries = static_cast<long>(count) - 1;
  const std::size_t records = count > 0 ? count : 1;
  if (bytes.size() / 128 < records) return index;
  index.complete = true;
  for (std::size_t k = 1; k < records; ++k) index.records.push_back(bytes.substr(128 * k, 128));
  return index;
}

std::string expected_listing(const IndexModel& index) {
  char line[64];
  std::snprintf(line, sizeof line, " Total Number of Identified Data : %2ld\r\n", index.entries);
  std::string text = std::string("*** FOLVA.EXE ***\r\n\r\n") + line;
  for (std::size_t k = 0; k < index.records.size(); ++k) {
    // Breaks the line before entries 6, 11 and so on, so an exact multiple of five gets no extra
    // break.
    if (k > 0 && k % 5 == 0) text += "\r\n";
    // The name field as printf's "%8s" shows it: up to a NUL, at least 8 wide.
    std::string field = index.records[k].substr(0, 8);
    field = field.substr(0, field.find('\0'));
    std::snprintf(line, sizeof line, " [%2zu] %8s", k + 1, field.c_str());
    text += line;
  }
  return text + "\r\n";
}

std::string expected_prompt(long entries) {
  char prompt[64];
  std::snprintf(prompt, sizeof prompt, " Select No. of Data ( 1 - %2ld) : ", entries);
  return prompt;
}

// Two little-endian 16-bit words, high word first. Bytes 0f 00 40 42 give 0x000f and 0x4240, so
// 0x000f4240 = 1000000. The record must reach offset + 3.
std::uint32_t word_pair_at(const std::string& record, std::size_t offset) {
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(record[offset + i]));
  };
  return (byte(0) << 16) + (byte(1) << 24) + byte(2) + (byte(3) << 8);
}

EntryModel model_entry(const std::string& record) {
  EntryModel entry;
  const std::string field = record.substr(0, 8);
  // The length 2 keeps the NUL in the search set. The name ends at a space as well as a NUL,
  // unlike in the listing: "A B" gives "A", and a leading space gives an empty name.
  entry.name = field.substr(0, field.find_first_of(std::string(" \0", 2)));
  entry.start = word_pair_at(record, 18);
  entry.end = word_pair_at(record, 22);
  entry.step = word_pair_at(record, 30);
  return entry;
}

// Each turn of the loop is one prompt and one "%d" read, and unread bytes carry over. With 7
// entries, "9 4\n" rejects 9, prompts again and takes 4, so prompts is 2. Empty input still counts
// one prompt.
DialogueModel model_dialogue(const std::string& input, long entries) {
  DialogueModel dialogue;
  const std::size_t n = input.size();
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
  std::size_t pos = 0;
  for (;;) {
    ++dialogue.prompts;
    while (pos < n && is_space(at(pos))) ++pos;
    if (pos == n) return dialogue;
    const bool sign = at(pos) == '+' || at(pos) == '-';
    const bool negative = at(pos) == '-';
    if (sign) ++pos;
    if (pos == n) return dialogue;  // a sign, then the end of the input
    if (is_digit(at(pos))) {
      long long value = 0;
      for (; pos < n && is_digit(at(pos)); ++pos) {
        // Stops growing at 12 digits, which avoids overflow and stays far above any 16-bit count;
        // the remaining digits are still consumed.
        if (value < 100000000000LL) value = value * 10 + (at(pos) - '0');
      }
      if (negative) value = -value;
      if (value >= 1 && value <= entries) {
        dialogue.status = 0;
        dialogue.chosen = static_cast<long>(value);
        return dialogue;
      }
      continue;
    }
    // No digits. After a lone sign, white space or another sign is left for
    // the next read, which goes on from it; anything else can never begin a
    // number, and its line is passed over.
    if (sign && (is_space(at(pos)) || at(pos) == '+' || at(pos) == '-')) continue;
    while (pos < n && at(pos) != '\n') ++pos;
    // Steps over the line feed too. Without one, the next turn counts another prompt and then
    // meets the end: "abc" gives 2 prompts.
    if (pos < n) ++pos;
  }
}

std::string pack_run_input(const RunInput& input) {
  const auto length = [](const std::string& part) {
    // Clipped to 65535 so that the two length bytes always match what follows. The typed part
    // comes last and needs no length.
    const std::size_t size = part.size() < 0xffff ? part.size() : 0xffff;
    return std::string{static_cast<char>(size & 0xff), static_cast<char>(size >> 8)} +
           part.substr(0, size);
  };
  return std::string(1, static_cast<char>(input.flags)) + length(input.index) + length(input.data) +
         input.typed;
}

RunInput unpack_run_input(const std::uint8_t* bytes, std::size_t size) {
  RunInput input;
  std::size_t pos = 0;
  const auto take = [&](std::size_t count) {
    // Clamping to what is left keeps pos at or below size, so size - pos cannot wrap.
    const std::size_t got = count < size - pos ? count : size - pos;
    std::string part(reinterpret_cast<const char*>(bytes) + pos, got);
    pos += got;
    return part;
  };
  const auto take_sized = [&] {
    const std::string length = take(2);
    std::size_t count = 0;
    for (std::size_t i = 0; i < length.size(); ++i) {
      count |= static_cast<std::size_t>(static_cast<unsigned char>(length[i])) << (8 * i);
    }
    return take(count);
  };
  const std::string flags = take(1);
  if (!flags.empty()) input.flags = static_cast<std::uint8_t>(flags[0]);
  input.index = take_sized();
  input.data = take_sized();
  input.typed = take(size - pos);
  return input;
}

}  // namespace folva_fuzz
