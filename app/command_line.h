// The command line: what the arguments ask for, checked before anything is
// read or written, and the entry numbers they name once the catalogue's
// size is known. Nothing here reads or prints anything.
#ifndef FOLVA_APP_COMMAND_LINE_H_
#define FOLVA_APP_COMMAND_LINE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "convert/table_format.h"

namespace folva {

// The status of a usage error.
inline constexpr int kUsageStatus = 2;

enum class Mode {
  kDialogue,  // no arguments: the dialogue on standard input and output
  kConvert,   // ENTRY...: convert the given entries
  kAll,       // --all: convert every entry
  kList,      // --list [ENTRY...]: list the catalogue or the given entries
  kHtml,      // --html [ENTRY...]: the catalogue as a page
  kHelp,      // --help: the usage text
  kVersion,   // --version: the program's name and version
};

// One ENTRY argument, N or N-M. A number too large for 64 bits is held as
// the largest value, which is beyond every catalogue; `text` is the
// argument as given, for messages.
struct EntryRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::string text;
};

// What the arguments ask for. `ranges` keeps the ENTRY arguments in the
// order given; empty for --list and --html means the whole catalogue.
// `tables` are the tables each converted entry gets, in the order of
// --format (each format once), the classic alone without it.
struct CommandLine {
  Mode mode = Mode::kDialogue;
  std::vector<EntryRange> ranges;
  std::vector<TableChoice> tables = {TableChoice{}};
  bool sync = false;             // --sync: each file flushed to the device before it takes its name
  std::string directory;         // -C DIR: where to work; empty: where started
  std::string output_directory;  // -o DIR: where tables and pages go; empty: beside the data
  bool tree = false;             // --tree: `roots` are trees of catalogues
  std::vector<std::string> roots;
  std::uint64_t shard = 0;  // --shard K/N: shard (K) of shards (N); N is 0 without it
  std::uint64_t shards = 0;
  bool quiet = false;  // -q: no line for each finished table
};

// Reads the arguments after the program name. Returns true with the
// result in *line, or false with what is wrong (one sentence, without the
// program's name or a line end) in *error.
bool parse_command_line(const std::vector<std::string>& args, CommandLine* line,
                        std::string* error);

// The entry numbers that `ranges` name in a catalogue of `entries`
// entries, in the order given, each once however often it is named. An
// empty list names every entry. Returns false with the message in *error
// when a number lies beyond the catalogue. Works in memory proportional to
// the catalogue, whatever the ranges span.
bool resolve_entries(const std::vector<EntryRange>& ranges, long entries, std::vector<int>* numbers,
                     std::string* error);

}  // namespace folva

#endif  // FOLVA_APP_COMMAND_LINE_H_
