// ENTRY... and --all: the entries named, or every entry, converted into
// the tables of --format, with the status line on a terminal.
#ifndef FOLVA_APP_MODES_CONVERT_H_
#define FOLVA_APP_MODES_CONVERT_H_

#include "app/command_line.h"
#include "catalogue/catalogue.h"
#include "run/batch.h"

namespace folva {

// The batch's options that the command line sets: the tables and -q.
BatchOptions batch_options(const CommandLine& line);

// Reads the catalogue at `place` once and converts the entries that
// line.ranges name (every entry when it is empty), in order, each once.
// After more than one entry, prints the count of conversions and failures.
// Returns 0 when every entry was converted, 1 when INDEX or any entry
// failed, and kUsageStatus (with nothing converted) when a range lies
// beyond the catalogue.
int run_convert_mode(const CommandLine& line, const CataloguePlace& place);

}  // namespace folva

#endif  // FOLVA_APP_MODES_CONVERT_H_
