/*
 * Turns the steps of a tree walk into batch work, and separately totals what such a walk holds.
 * next_tree_catalogue advances the walk kept in TreeCatalogues and fills one CatalogueWork for
 * each step in the shard, with either a read catalogue or a failure. count_tree begins a walk of
 * its own from the same options, so it never moves the other one; both apply the same shard test
 * before an INDEX is read.
 */
#include "run/tree_catalogues.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "platform/platform.h"
#include "util/messages.h"
#include "util/text.h"

namespace folva {
namespace {

// Zero is tested first because in_shard takes the hash modulo `shards`.
bool in_shard_of(const TreeOptions& options, const std::string& relative) {
  return options.shards == 0 || in_shard(relative, options.shard, options.shards);
}

}  // namespace

TreeCatalogues begin_tree_catalogues(const TreeOptions& options) {
  return {options, begin_tree_walk(options.roots)};
}

bool next_tree_catalogue(TreeCatalogues* tree, CatalogueWork* work) {
  const TreeOptions& options = tree->options;
  for (;;) {
    const TreeStep step = next_in_tree(&tree->walk);
    if (step.kind == TreeStep::kEnd) return false;
    // Unreadable directories are filtered too, so among the runs of K/N just one tells each of
    // them.
    if (!in_shard_of(options, step.relative)) continue;
    const Messages gathered{stderr, kLineEnd, &work->messages};
    auto catalogue = std::make_shared<Catalogue>();
    CataloguePlace& place = catalogue->place;
    // The output directory is made only once the catalogue is known to
    // give tables, so that one whose INDEX fails leaves no empty directory.
    catalogue_place(options.places, {step.path, step.relative}, OutputDirectory::kLeave, gathered,
                    &place);
    const std::string shown = printable_path(place.shown);
    const Messages errors = place_messages(gathered, place, shown);
    work->shown = place.shown;
    // The place is worked out before this test because the failure's words need its shown name.
    if (step.kind == TreeStep::kUnreadable) {
      work->failure = make_failure(FailureKind::kReadDirectory, step.path, step.error_code);
      print_failure(errors, work->failure);
      work->unreadable_directory = true;
      return true;
    }
    const Failure read = read_catalogue(catalogue.get());
    if (!read.ok()) {
      work->failure = read;
      print_failure(errors, read);
      return true;
    }
    if (options.need_entries && catalogue->entries < 1) {
      work->failure = make_failure(FailureKind::kNoEntries, kIndexFileName);
      print_failure(errors, work->failure);
      return true;
    }
    if (options.writes && !make_output_directory(gathered, &place)) {
      work->failure = make_failure(FailureKind::kCreateDirectory, place.shown_output);
      return true;
    }
    // Entries are numbered from 1: three give 1, 2, 3, and a count below 1 gives none.
    for (long n = 1; n <= catalogue->entries; ++n) work->numbers.push_back(static_cast<int>(n));
    // Moved last, since `place` and the loop above still use it; the failure returns leave
    // work->catalogue unset.
    work->catalogue = std::move(catalogue);
    return true;
  }
}

void count_tree(const TreeOptions& options, const std::atomic<bool>* stop, RunTotals* totals) {
  TreeWalk walk = begin_tree_walk(options.roots);
  // A stop leaves `known` as it was, with the totals partial.
  while (!stop->load()) {
    const TreeStep step = next_in_tree(&walk);
    if (step.kind == TreeStep::kEnd) {
      totals->known = true;
      return;
    }
    if (step.kind != TreeStep::kCatalogue) continue;
    if (!in_shard_of(options, step.relative)) continue;
    Catalogue catalogue;
    catalogue.place.directory = step.path;
    ++totals->catalogues;
    // The test for more than zero also keeps a negative count from becoming huge in the unsigned
    // cast.
    if (read_catalogue(&catalogue).ok() && catalogue.entries > 0) {
      totals->entries += static_cast<unsigned long>(catalogue.entries);
    } else {
      ++totals->entries;  // told as one failure
    }
  }
}

}  // namespace folva
