// The command line: what the arguments ask for, checked against the modes'
// table before anything is read or written. Nothing here reads or prints
// anything.
#ifndef FOLVA_APP_COMMAND_LINE_H_
#define FOLVA_APP_COMMAND_LINE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "app/modes.h"
#include "convert/table_format.h"
#include "run/entry_ranges.h"
#include "run/places.h"

namespace folva {

// The status of a usage error.
inline constexpr int kUsageStatus = 2;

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
  bool quiet = false;   // -q: no line for each finished table
  bool update = false;  // -u: only the tables (the page) not current are written
  std::string report;   // --report=FILE: the JSON Lines report; "-" standard output; empty: none
};

// Reads the arguments after the program name. Returns true with the
// result in *line, or false with what is wrong (one sentence, without the
// program's name or a line end) in *error.
bool parse_command_line(const std::vector<std::string>& args, CommandLine* line,
                        std::string* error);

// Where the run works and writes, as -C and -o give them.
PlaceOptions place_options(const CommandLine& line);

}  // namespace folva

#endif  // FOLVA_APP_COMMAND_LINE_H_
