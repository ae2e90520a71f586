// The modes of the program as one table: for each, the option that chooses
// it, its lines in --help, what it takes and does (entries, tables, files,
// --tree), and the functions that run it. The parser, main and the tree
// read the row; a new mode is one row here and one file in app/modes/.
#ifndef FOLVA_APP_MODES_H_
#define FOLVA_APP_MODES_H_

#include <string>
#include <vector>

#include "catalogue/catalogue.h"

namespace folva {

struct CommandLine;

enum class Mode {
  kDialogue,  // no arguments: the dialogue on standard input and output
  kConvert,   // ENTRY...: convert the given entries
  kAll,       // --all: convert every entry
  kList,      // --list [ENTRY...]: list the catalogue or the given entries
  kHtml,      // --html [ENTRY...]: the catalogue as a page
  kNexus,     // --nexus [ENTRY...]: the catalogue as a NeXus file
  kHelp,      // --help: the usage text
  kVersion,   // --version: the program's name and version
};

// The ENTRY arguments a mode takes.
enum class ModeEntries {
  kNone,      // none
  kOptional,  // none: every entry
  kRequired,  // one at least
};

// Runs the mode on the catalogue of the working directory (after -C);
// returns the exit status.
using RunMode = int (*)(const CommandLine& line, const CataloguePlace& place);

// Shows one catalogue of a tree, read, with the entries `numbers`; `shown`
// catalogues came before it. Returns 0, or 1 when it failed.
using ShowCatalogue = int (*)(const CommandLine& line, const Catalogue& catalogue,
                              const std::vector<int>& numbers, unsigned long shown);

// The closing line of a tree shown catalogue by catalogue, of the
// catalogues met, shown and failed.
using TreeSummary = void (*)(unsigned long catalogues, unsigned long shown, unsigned long failed);

// Why this build cannot run a mode (the usage error it gives), for a mode
// built only with an optional library.
using UnbuiltMode = std::string (*)();

struct ModeRow {
  Mode mode;
  const char* long_name;   // the option that chooses it, with its dashes; nullptr: none
  const char* short_name;  // nullptr: no short form
  const char* help;        // its lines in --help, '\n' between; nullptr: none
  ModeEntries entries;
  bool in_catalogue;  // works on a catalogue: -C is entered (not so --help, --version)
  bool converts;      // writes tables: takes --format and --no-header; needs entries to convert
  bool names_tables;  // takes --format for the tables it names, without writing them
  bool writes;        // writes files: the output directory of -o is made
  bool with_tree;     // goes with --tree
  RunMode run;
  ShowCatalogue show;   // a catalogue of a tree, for a mode that does not convert
  TreeSummary summary;  // nullptr: no closing line
  UnbuiltMode unbuilt;  // nullptr: this build has the mode
  // Takes --wavelength (and no other option about tables) for the file it
  // writes, in line.tables' one choice, without converting.
  bool takes_wavelength = false;
};

// Every mode, in the order --help shows them.
const std::vector<ModeRow>& mode_rows();

// The row of `mode`.
const ModeRow& mode_row(Mode mode);

}  // namespace folva

#endif  // FOLVA_APP_MODES_H_
