#include "app/modes/tree.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/modes/convert.h"
#include "app/progress.h"
#include "platform/platform.h"
#include "run/batch.h"
#include "run/output_claims.h"
#include "run/tree_catalogues.h"
#include "util/messages.h"
#include "util/threads.h"
#include "view/page.h"

namespace folva {
namespace {

TreeOptions tree_options(const CommandLine& line, const ModeRow& mode) {
  TreeOptions options;
  options.roots = line.roots;
  options.shard = line.shard;
  options.shards = line.shards;
  options.places = place_options(line);
  options.writes = mode.writes;
  // Converting, a catalogue without entries fails, as with --all.
  options.need_entries = mode.converts;
  return options;
}

// A mode that shows catalogues, one after the other.
int show_tree(const CommandLine& line, const ModeRow& mode, TreeCatalogues* tree) {
  unsigned long catalogues = 0;
  unsigned long shown = 0;
  unsigned long failed = 0;
  OutputClaims claims;
  for (;;) {
    CatalogueWork work;
    if (!next_tree_catalogue(tree, &work)) break;
    if (!work.unreadable_directory) ++catalogues;
    if (work.catalogue == nullptr) {
      std::fputs(work.messages.c_str(), stderr);
      ++failed;
      continue;
    }
    // A page that an earlier catalogue of the run wrote is kept.
    const CataloguePlace& place = work.catalogue->place;
    if (mode.writes &&
        !claim_output(&claims, place.output_directory, kPageFileName, {catalogues, place.shown, 0},
                      join_path(place.shown_output, kPageFileName), {stderr, kLineEnd})) {
      ++failed;
      continue;
    }
    // The catalogue as the walk read it, not read again.
    const int status = mode.show(line, *work.catalogue, work.numbers, shown);
    std::fflush(stdout);
    if (status == 0) {
      ++shown;
    } else {
      ++failed;
    }
  }
  if (mode.summary != nullptr) mode.summary(catalogues, shown, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace

int run_tree(const CommandLine& line, const ModeRow& mode) {
  const TreeOptions options = tree_options(line, mode);
  TreeCatalogues tree = begin_tree_catalogues(options);
  if (!mode.converts) return show_tree(line, mode, &tree);
  BatchOptions batch = batch_options(line);
  Report report;
  if (!begin_line_report(line, &report, &batch)) return 1;
  BatchTally tally;
  RunTotals totals;
  Progress progress = begin_progress(stderr_is_console(), &totals);
  std::atomic<bool> stop{false};
  std::vector<std::thread> counter;
  // The totals are counted only once the status line shows, by a walk of
  // its own beside the conversion.
  const auto count = [&] {
    start_threads(
        1, [&] { count_tree(options, &stop, &totals); }, &counter);
  };
  convert_catalogues([&](CatalogueWork* work) { return next_tree_catalogue(&tree, work); },
                     core_threads(), with_progress(batch, &progress, count), &tally);
  stop = true;
  join_threads(&counter);
  clear_progress(&progress);
  warn_repeated_abscissas(tally);
  return end_line_report(line, &report, tally, run_summary(line, tally, true),
                         tally.failed == 0 ? 0 : 1);
}

}  // namespace folva
