// --list: the catalogue, or the entries named, as a table of text.
#ifndef FOLVA_APP_MODES_LIST_H_
#define FOLVA_APP_MODES_LIST_H_

#include <vector>

#include "app/command_line.h"
#include "catalogue/catalogue.h"

namespace folva {

// --list: reads INDEX and prints the listing of the entries that
// line.ranges name (every entry when it is empty) on standard output,
// looking only at each data file's type and size. Returns 0 when INDEX was
// read, whatever the data files' state, 1 when it could not be, and
// kUsageStatus when a range lies beyond the catalogue.
int run_list_mode(const CommandLine& line, const CataloguePlace& place);

// The listing of the entries `numbers` (each 1 to catalogue.entries, in
// that order) of a catalogue already read, on standard output.
void list_catalogue(const Catalogue& catalogue, const std::vector<int>& numbers);

// --list --tree: one catalogue's listing after a line naming its directory,
// as ls -R shows directories, with a blank line after the `shown` before.
int show_list(const CommandLine& line, const Catalogue& catalogue, const std::vector<int>& numbers,
              unsigned long shown);

}  // namespace folva

#endif  // FOLVA_APP_MODES_LIST_H_
