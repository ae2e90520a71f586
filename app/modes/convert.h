// ENTRY... and --all: the entries named, or every entry, converted into
// the tables of --format, with the status line on a terminal.
#ifndef FOLVA_APP_MODES_CONVERT_H_
#define FOLVA_APP_MODES_CONVERT_H_

#include "app/command_line.h"
#include "catalogue/catalogue.h"
#include "run/batch.h"
#include "run/report.h"

namespace folva {

// The batch's options that the command line sets: the tables, -q and
// --update.
BatchOptions batch_options(const CommandLine& line);

// --report: begins the report of line.report, if any, and has the batch
// add its records to it; false after telling why it could not be begun.
bool begin_line_report(const CommandLine& line, Report* report, BatchOptions* options);

// Ends the report, if any, with the totals, after the closing line
// `summary` (empty: none), which goes to standard error when the report
// takes standard output; returns `status`, or 1 when the report could not
// be written.
int end_line_report(const CommandLine& line, Report* report, const BatchTally& tally,
                    const std::string& summary, int status);

// The closing line of a run: `with` the counts of the catalogues (a tree)
// or without, and with --update the entries up to date.
std::string run_summary(const CommandLine& line, const BatchTally& tally, bool with_catalogues);

// Reads the catalogue at `place` once and converts the entries that
// line.ranges name (every entry when it is empty), in order, each once.
// After more than one entry, prints the count of conversions and failures.
// Returns 0 when every entry was converted, 1 when INDEX or any entry
// failed, and kUsageStatus (with nothing converted) when a range lies
// beyond the catalogue.
int run_convert_mode(const CommandLine& line, const CataloguePlace& place);

}  // namespace folva

#endif  // FOLVA_APP_MODES_CONVERT_H_
