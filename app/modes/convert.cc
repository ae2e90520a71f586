/*
 * Converts the chosen entries of one catalogue and turns the resulting tally into a closing line,
 * a report and an exit status. run_convert_mode reads the entries, lets begin_line_report hook the
 * report into the batch options, runs convert_catalogues and leaves the end to end_line_report.
 * The hook has to be in place before the batch starts, or its records would miss the report.
 */
#include "app/modes/convert.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/modes/named.h"
#include "app/progress.h"
#include "platform/platform.h"
#include "util/messages.h"
#include "util/threads.h"

namespace folva {

BatchOptions batch_options(const CommandLine& line) {
  BatchOptions options;
  options.tables = line.tables;
  options.quiet = line.quiet;
  options.update = line.update;
  // With the report on standard output, the batch's lines move to standard error so that they do
  // not mix with the JSON Lines.
  options.lines_on_standard_error = line.report == kReportToStandardOutput;
  return options;
}

bool begin_line_report(const CommandLine& line, Report* report, BatchOptions* options) {
  if (line.report.empty()) return true;
  const Failure begun = begin_report(line.report, report);
  if (!begun.ok()) {
    print_failure({stderr, kLineEnd}, begun);
    return false;
  }
  // The callback keeps the bare pointer, so the Report must outlive the batch that uses these
  // options.
  options->record = [report](const TableRecord& record) { add_to_report(report, record); };
  return true;
}

int end_line_report(const CommandLine& line, Report* report, const BatchTally& tally,
                    const std::string& summary, int status) {
  if (!summary.empty()) {
    std::FILE* const out = line.report == kReportToStandardOutput ? stderr : stdout;
    std::fputs((summary + kLineEnd).c_str(), out);
    std::fflush(out);
  }
  if (line.report.empty()) return status;
  // The report is ended even when status is already 1; a failure here returns 1 in place of
  // status.
  const Failure ended = end_report(report, tally, line.update);
  if (ended.ok()) return status;
  print_failure({stderr, kLineEnd}, ended);
  return 1;
}

// The sentences take their counts by position, with up_to_date before failed: 3 converted, 5
// current and 1 failed give {3, 5, 1} with --update and {3, 1} without.
std::string run_summary(const CommandLine& line, const BatchTally& tally, bool with_catalogues) {
  const std::string converted = std::to_string(tally.converted);
  const std::string failed = std::to_string(tally.failed);
  const std::string up_to_date = std::to_string(tally.up_to_date);
  if (with_catalogues) {
    const std::string catalogues = std::to_string(tally.catalogues);
    return line.update ? sentence_text(Sentence::kTreeCountUpdate,
                                       {catalogues, converted, up_to_date, failed})
                       : sentence_text(Sentence::kTreeCount, {catalogues, converted, failed});
  }
  return line.update
             ? sentence_text(Sentence::kConversionCountUpdate, {converted, up_to_date, failed})
             : sentence_text(Sentence::kConversionCount, {converted, failed});
}

int run_convert_mode(const CommandLine& line, const CataloguePlace& place) {
  auto catalogue = std::make_shared<Catalogue>();
  catalogue->place = place;
  std::vector<int> numbers;
  NamedEntriesOptions needs;
  needs.need_entries = true;
  needs.make_output_directory = true;
  const int status = read_entries_of(line, needs, catalogue.get(), &numbers);
  if (status != 0) return status;
  // Taken now because next moves numbers away during the batch.
  const std::size_t count = numbers.size();
  bool handed = false;
  const auto next = [&](CatalogueWork* work) {
    // There is one catalogue to hand over, so a second call returns false.
    if (handed) return false;
    handed = true;
    work->catalogue = catalogue;
    work->numbers = std::move(numbers);
    return true;
  };
  BatchOptions options = batch_options(line);
  Report report;
  if (!begin_line_report(line, &report, &options)) return 1;
  BatchTally tally;
  RunTotals totals;
  totals.catalogues = 1;
  totals.entries = static_cast<unsigned long>(count);  // a catalogue lists at most 65534
  totals.known = true;
  Progress progress = begin_progress(stderr_is_console(), &totals);
  convert_catalogues(next, count < kLeastJobsForThreads ? 0 : worker_threads(),
                     with_progress(options, &progress, nullptr), &tally);
  clear_progress(&progress);
  warn_repeated_abscissas(tally);
  // A single entry gets no closing line; one failure among many is enough for status 1.
  return end_line_report(line, &report, tally, count > 1 ? run_summary(line, tally, false) : "",
                         tally.failed == 0 ? 0 : 1);
}

}  // namespace folva
