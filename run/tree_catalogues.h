// The catalogues of a tree walk as work for the batch or a view: each
// directory of the walk in the shard placed (its output directory made
// when the mode writes), its INDEX read and every entry named, or its
// failure put into words; and the totals of such a walk counted apart.
#ifndef FOLVA_RUN_TREE_CATALOGUES_H_
#define FOLVA_RUN_TREE_CATALOGUES_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "run/batch.h"
#include "run/places.h"
#include "run/tree_walk.h"

namespace folva {

// What a run over trees takes from each catalogue.
struct TreeOptions {
  std::vector<std::string> roots;
  std::uint64_t shard = 0;  // --shard K/N: shard K of N; N is 0 for every catalogue
  std::uint64_t shards = 0;
  PlaceOptions places;
  bool writes = false;        // the output directory of each catalogue is made
  bool need_entries = false;  // a catalogue without entries is a failure
};

// The walk of TreeOptions::roots, and where it has got to.
struct TreeCatalogues {
  TreeOptions options;
  TreeWalk walk;
};

TreeCatalogues begin_tree_catalogues(const TreeOptions& options);

// The next catalogue of the walk in the shard, read, with every entry
// named; or a failure put into words in work->messages. False at the end
// of the walk.
bool next_tree_catalogue(TreeCatalogues* tree, CatalogueWork* work);

// Counts the catalogues of the tree in the shard and their entries into
// *totals (a catalogue that cannot be read counts as one entry, its
// failure), until the walk ends (then they are known) or *stop is set.
void count_tree(const TreeOptions& options, const std::atomic<bool>* stop, RunTotals* totals);

}  // namespace folva

#endif  // FOLVA_RUN_TREE_CATALOGUES_H_
