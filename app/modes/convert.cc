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
  return options;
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
  const std::size_t count = numbers.size();
  bool handed = false;
  const auto next = [&](CatalogueWork* work) {
    if (handed) return false;
    handed = true;
    work->catalogue = catalogue;
    work->numbers = std::move(numbers);
    return true;
  };
  BatchTally tally;
  RunTotals totals;
  totals.catalogues = 1;
  totals.entries = static_cast<unsigned long>(count);  // a catalogue lists at most 65534
  totals.known = true;
  Progress progress = begin_progress(stderr_is_console(), &totals);
  convert_catalogues(next, count < kLeastJobsForThreads ? 0 : worker_threads(),
                     with_progress(batch_options(line), &progress, nullptr), &tally);
  clear_progress(&progress);
  warn_repeated_abscissas(tally);
  if (count > 1) {
    print_sentence({stdout, kLineEnd}, Sentence::kConversionCount,
                   {std::to_string(tally.converted), std::to_string(tally.failed)});
  }
  return tally.failed == 0 ? 0 : 1;
}

}  // namespace folva
