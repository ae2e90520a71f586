// Converting entries named on the command line, without the dialogue.
#ifndef FOLVA_APP_BATCH_H_
#define FOLVA_APP_BATCH_H_

#include <vector>

#include "app/command_line.h"
#include "convert/table_format.h"

namespace folva {

// Reads INDEX once and converts the entries that `ranges` name (every
// entry when it is empty), in order, each once, into each of `tables` in
// turn (an entry stops at its first table that fails). Prints
// "NAME.txt: N lines" (NAME.xy, ...) on standard output for each table as
// it is done, a failing entry's message on standard error, and after more than one entry the count
// of conversions and failures. Returns 0 when every entry was converted, 1 when INDEX or any entry
// failed, and kUsageStatus (with nothing converted) when a range lies beyond the catalogue.
int convert_entries(const std::vector<EntryRange>& ranges, const std::vector<TableChoice>& tables);

}  // namespace folva

#endif  // FOLVA_APP_BATCH_H_
