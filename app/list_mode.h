// --list: the catalogue, or the entries named, as a table of text.
#ifndef FOLVA_APP_LIST_MODE_H_
#define FOLVA_APP_LIST_MODE_H_

#include <vector>

#include "app/command_line.h"
#include "catalogue/catalogue.h"

namespace folva {

// --list: reads INDEX and prints the listing of the entries that `ranges`
// name (every entry when it is empty) on standard output, looking only at
// each data file's type and size. Returns 0 when INDEX was read, whatever
// the data files' state, 1 when it could not be, and kUsageStatus when a
// range lies beyond the catalogue.
int list_entries(const std::vector<EntryRange>& ranges, const CataloguePlace& place);

// The listing of the entries `numbers` (each 1 to catalogue.entries, in
// that order) of a catalogue already read, on standard output.
void list_catalogue(const Catalogue& catalogue, const std::vector<int>& numbers);

}  // namespace folva

#endif  // FOLVA_APP_LIST_MODE_H_
