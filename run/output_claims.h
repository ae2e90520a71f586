// The files a run writes, each claimed once: no two outputs of one run
// (tables, pages; across entries, catalogues, roots and formats) may be
// the same file, compared as the file system would compare them, so that
// a later one is refused instead of overwriting the earlier.
#ifndef FOLVA_RUN_OUTPUT_CLAIMS_H_
#define FOLVA_RUN_OUTPUT_CLAIMS_H_

#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "util/messages.h"

namespace folva {

// Who writes a file: a catalogue (its directory as shown) and, for a
// table, the entry's number (0 for a catalogue's page).
struct OutputWriter {
  unsigned long catalogue = 0;  // its number in the run: tells two shown alike apart
  std::string shown;            // the catalogue's directory as shown
  int entry = 0;
};

// A claimed file's writer as kept: the catalogue's number and the entry;
// the catalogue's directory as shown is kept once a catalogue.
struct ClaimedWriter {
  unsigned long catalogue = 0;
  int entry = 0;
};

// The files of a run claimed so far, by the key the file system compares
// (the directory's identity and the name as the system folds it): a
// number for each directory, then the name, so that a claim of an entry's
// table keeps a short name and two numbers, not the directory's key and
// its shown path again.
struct OutputClaims {
  std::map<std::pair<std::size_t, std::string>, ClaimedWriter> writers;
  std::map<std::string, std::size_t> directory_keys;     // the directory as opened, its number
  std::map<std::string, std::size_t> directory_numbers;  // a directory's key, its number
  std::map<unsigned long, std::string> shown;  // a catalogue's number, its directory as shown
};

// Claims the file `name` in `directory` (as opened, "" for the working
// directory, existing already) for `writer`. True when no earlier output
// of the run is that file; else false, with the refusal printed to
// `errors` naming the file as `shown_file` and both writers.
bool claim_output(OutputClaims* claims, const std::string& directory, const std::string& name,
                  const OutputWriter& writer, const std::string& shown_file,
                  const Messages& errors);

}  // namespace folva

#endif  // FOLVA_RUN_OUTPUT_CLAIMS_H_
