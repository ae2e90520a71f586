// The first step of each mode that names entries, with its usage error
// told as the command line tells one, and --update's question for a mode
// that writes one file a catalogue.
#ifndef FOLVA_APP_MODES_NAMED_H_
#define FOLVA_APP_MODES_NAMED_H_

#include <vector>

#include "app/command_line.h"
#include "catalogue/catalogue.h"
#include "run/named_entries.h"

namespace folva {

// read_named_entries of line.ranges: 0 with the entries in *numbers, 1
// when the catalogue failed (told), kUsageStatus after telling that a
// range lies beyond the catalogue.
int read_entries_of(const CommandLine& line, const NamedEntriesOptions& needs, Catalogue* catalogue,
                    std::vector<int>* numbers);

// --update: true, after telling "NAME: up to date", when the file `name`
// of the catalogue's output directory (its page, its NeXus file) is newer
// than INDEX and the data file of every entry `numbers` names, and is then
// left as it is. False without --update.
bool file_left_current(const CommandLine& line, const Catalogue& catalogue,
                       const std::vector<int>& numbers, const char* name);

// A mode that writes one file a catalogue (the page, the NeXus file), run
// in the catalogue at `place`: line.ranges read against it and its output
// directory made, then the file written by `show`, as for a tree's
// catalogue. Returns read_entries_of's status, or show's.
int run_file_mode(const CommandLine& line, const CataloguePlace& place, ShowCatalogue show);

}  // namespace folva

#endif  // FOLVA_APP_MODES_NAMED_H_
