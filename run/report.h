// The report of --report=FILE: JSON Lines, one object for each table
// written, left up to date or failed, in the order the batch tells them,
// then one object of the run's totals. Every name is escaped as --list
// shows it, so that the file is valid UTF-8 (ASCII, in fact) whatever the
// names' bytes. A file is written like a table: under a temporary name,
// each line whole when it appears there, and named FILE only once the
// totals are in it, so that an interruption leaves no report, never half
// of one; "-" writes to standard output, each line flushed as it is told.
#ifndef FOLVA_RUN_REPORT_H_
#define FOLVA_RUN_REPORT_H_

#include <string>

#include "platform/platform.h"
#include "run/batch.h"
#include "util/failure.h"

namespace folva {

struct Report {
  bool to_standard_output = false;
  OutputFile file;
  bool ok = true;  // every line written so far
};

// The name that sends the report to standard output.
inline constexpr char kReportToStandardOutput[] = "-";

// Begins the report `path`; the failure to create it, or none.
Failure begin_report(const std::string& path, Report* report);

// The line of one record, without its line end.
std::string report_line(const TableRecord& record);

// The line of the totals, without its line end; `update` adds the count
// of entries up to date.
std::string report_summary_line(const BatchTally& tally, bool update);

// Adds the record's line.
void add_to_report(Report* report, const TableRecord& record);

// Adds the totals and gives the file its name (flushes standard output);
// the failure to write it, or none.
Failure end_report(Report* report, const BatchTally& tally, bool update);

}  // namespace folva

#endif  // FOLVA_RUN_REPORT_H_
