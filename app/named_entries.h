// What every command-line mode that names entries does first: the catalogue
// read and the entry arguments resolved against it.
#ifndef FOLVA_APP_NAMED_ENTRIES_H_
#define FOLVA_APP_NAMED_ENTRIES_H_

#include <vector>

#include "app/command_line.h"
#include "catalogue/catalogue.h"

namespace folva {

// Reads INDEX at catalogue->place into *catalogue and resolves `ranges`
// into *numbers, printing any failure on standard error (naming the
// catalogue's directory as shown). With `need_entries`, a catalogue without entries is a
// failure, as it is in the dialogue. With `writes`, the output directory of
// -o is made once the entries are known to be in the catalogue, so that a
// usage error leaves nothing behind. Returns 0, 1 when INDEX could not be
// read (or lists no entries, or the output directory could not be made),
// or kUsageStatus when a range lies beyond it.
int read_named_entries(const std::vector<EntryRange>& ranges, bool need_entries, bool writes,
                       Catalogue* catalogue, std::vector<int>* numbers);

}  // namespace folva

#endif  // FOLVA_APP_NAMED_ENTRIES_H_
