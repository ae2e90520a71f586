#include "app/tree_mode.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/list_mode.h"
#include "app/page_mode.h"
#include "app/places.h"
#include "app/progress.h"
#include "app/tree_walk.h"
#include "platform/platform.h"
#include "util/messages.h"
#include "util/text.h"
#include "util/threads.h"
#include "view/page.h"

namespace folva {
namespace {

// The next catalogue of the walk in the shard, read, with every entry to
// convert; or a failure put into words. False at the end of the walk.
bool next_catalogue(const CommandLine& line, TreeWalk* walk, CatalogueWork* work) {
  for (;;) {
    const TreeStep step = next_in_tree(walk);
    if (step.kind == TreeStep::kEnd) return false;
    if (line.shards != 0 && !in_shard(step.relative, line.shard, line.shards)) continue;
    const Messages gathered{stderr, kLineEnd, &work->messages};
    auto catalogue = std::make_shared<Catalogue>();
    CataloguePlace& place = catalogue->place;
    const bool writes = line.mode != Mode::kList && step.kind == TreeStep::kCatalogue;
    const bool placed = catalogue_place(line, step.path, step.relative, writes, gathered, &place);
    const std::string shown = printable_name(place.shown);
    const Messages errors = place_messages(gathered, place, shown);
    if (step.kind == TreeStep::kUnreadable) {
      print_failure(errors, make_failure(FailureKind::kReadDirectory, step.path, step.error_code));
      work->is_catalogue = false;
      return true;
    }
    if (!placed) return true;
    const Failure read = read_catalogue(catalogue.get());
    if (!read.ok()) {
      print_failure(errors, read);
      return true;
    }
    // Converting, a catalogue without entries fails, as with --all.
    const bool converts = line.mode != Mode::kList && line.mode != Mode::kHtml;
    if (converts && catalogue->entries < 1) {
      print_failure(errors, make_failure(FailureKind::kNoEntries, kIndexFileName));
      return true;
    }
    for (long n = 1; n <= catalogue->entries; ++n) work->numbers.push_back(static_cast<int>(n));
    work->catalogue = std::move(catalogue);
    return true;
  }
}

// Counts the catalogues of the tree in the shard and their entries into
// *totals, until the walk ends (then they are known) or *stop is set.
void count_tree(const CommandLine& line, const std::atomic<bool>* stop, ProgressTotals* totals) {
  TreeWalk walk = begin_tree_walk(line.roots);
  while (!stop->load()) {
    const TreeStep step = next_in_tree(&walk);
    if (step.kind == TreeStep::kEnd) {
      totals->known = true;
      return;
    }
    if (step.kind != TreeStep::kCatalogue) continue;
    if (line.shards != 0 && !in_shard(step.relative, line.shard, line.shards)) continue;
    Catalogue catalogue;
    catalogue.place.directory = step.path;
    ++totals->catalogues;
    if (read_catalogue(&catalogue).ok() && catalogue.entries > 0) {
      totals->entries += static_cast<unsigned long>(catalogue.entries);
    } else {
      ++totals->entries;  // told as one failure
    }
  }
}

// --list and --html, one catalogue after the other.
int show_tree(const CommandLine& line, TreeWalk* walk) {
  unsigned long catalogues = 0;
  unsigned long shown = 0;
  unsigned long failed = 0;
  for (;;) {
    CatalogueWork work;
    if (!next_catalogue(line, walk, &work)) break;
    if (work.is_catalogue) ++catalogues;
    if (work.catalogue == nullptr) {
      std::fputs(work.messages.c_str(), stderr);
      ++failed;
      continue;
    }
    // The catalogue as the walk read it, not read again.
    const Catalogue& catalogue = *work.catalogue;
    int status = 0;
    if (line.mode == Mode::kList) {
      // As ls -R shows directories: a line naming it, a blank line between.
      if (shown > 0) std::fputs(kLineEnd, stdout);
      print_sentence({stdout, kLineEnd}, Sentence::kListedDirectory,
                     {printable_name(catalogue.place.shown)});
      list_catalogue(catalogue, work.numbers);
    } else {
      status = page_catalogue(catalogue, work.numbers, line.tables);
    }
    std::fflush(stdout);
    if (status == 0) {
      ++shown;
    } else {
      ++failed;
    }
  }
  if (line.mode == Mode::kHtml) {
    print_sentence({stdout, kLineEnd}, Sentence::kTreePages,
                   {std::to_string(catalogues), std::to_string(shown), std::to_string(failed)});
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

int run_tree(const CommandLine& line, const BatchOptions& options) {
  TreeWalk walk = begin_tree_walk(line.roots);
  if (line.mode == Mode::kList || line.mode == Mode::kHtml) return show_tree(line, &walk);
  BatchTally tally;
  ProgressTotals totals;
  Progress progress = begin_progress(stderr_is_console(), &totals);
  std::atomic<bool> stop{false};
  std::vector<std::thread> counter;
  // The totals are counted only once the status line shows, by a walk of
  // its own beside the conversion.
  const auto count = [&] {
    start_threads(
        1, [&] { count_tree(line, &stop, &totals); }, &counter);
  };
  convert_catalogues([&](CatalogueWork* work) { return next_catalogue(line, &walk, work); },
                     core_threads(), with_progress(options, &progress, count), &tally);
  stop = true;
  join_threads(&counter);
  clear_progress(&progress);
  print_sentence({stdout, kLineEnd}, Sentence::kTreeCount,
                 {std::to_string(tally.catalogues), std::to_string(tally.converted),
                  std::to_string(tally.failed)});
  return tally.failed == 0 ? 0 : 1;
}

}  // namespace folva
