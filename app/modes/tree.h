// --tree: every catalogue under the roots converted as --all does, or
// shown as the mode named shows one (--list, --html), in the fixed order of
// the walk, optionally only those of one shard.
#ifndef FOLVA_APP_MODES_TREE_H_
#define FOLVA_APP_MODES_TREE_H_

#include "app/command_line.h"
#include "app/modes.h"

namespace folva {

// Walks line.roots (run/tree_walk.h) and takes the catalogues of shard
// line.shard of line.shards (all without --shard). A mode that converts
// shares the cores among the catalogues and their entries and ends with
// "N catalogues, M converted, F failed"; another shows each catalogue with
// its row's `show` and ends with its `summary`. With -o each catalogue's
// files go to the output directory joined with its path below the root.
// A directory that cannot be read is told and passed over. Returns 0, or
// 1 when anything failed.
int run_tree(const CommandLine& line, const ModeRow& mode);

}  // namespace folva

#endif  // FOLVA_APP_MODES_TREE_H_
