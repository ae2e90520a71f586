// --tree: every catalogue under the roots converted as --all does, listed
// (--list) or paged (--html), in the fixed order of the walk, optionally
// only those of one shard.
#ifndef FOLVA_APP_TREE_MODE_H_
#define FOLVA_APP_TREE_MODE_H_

#include "app/batch.h"
#include "app/command_line.h"

namespace folva {

// Walks line.roots (app/tree_walk.h) and takes the catalogues of shard
// line.shard of line.shards (all without --shard). Converting, the cores
// are shared among the catalogues and their entries and the run ends with
// "N catalogues, M converted, F failed"; listing, each catalogue's listing
// follows a line "DIR:"; paging, each catalogue gets its INDEX.html. With
// -o each catalogue's tables go to the output directory joined with its
// path below the root. A directory that cannot be read is told and passed
// over. Returns 0, or 1 when anything failed.
int run_tree(const CommandLine& line, const BatchOptions& options);

}  // namespace folva

#endif  // FOLVA_APP_TREE_MODE_H_
