// The catalogues of directory trees, found one at a time in a fixed order:
// every directory under each root that holds a regular file INDEX, in the
// bytewise order of the paths, without following a symbolic link to a
// directory and without entering a directory twice (a root inside
// another root is walked inside that one, its catalogues' paths below it,
// each in one shard). Below a root each directory is reached through its
// parent, found to be still the one read, and opened without following a
// link, so that a directory replaced by a link during the walk leads
// nowhere. The walk holds the sorted names of the directories
// on the way down from the root and the identities of those entered,
// never the tree.
#ifndef FOLVA_RUN_TREE_WALK_H_
#define FOLVA_RUN_TREE_WALK_H_

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace folva {

// One directory on the way down: its path below the root and what is left
// of its sorted steps. A step "NAME" looks at the subdirectory NAME as a
// catalogue, a step "NAME/" walks into it: sorted bytewise, the steps give
// the paths' order (ROOT/a, ROOT/a-b, ROOT/a/x: '-' sorts before '/').
struct TreeLevel {
  std::string path;  // as opened
  std::string relative;
  std::vector<std::string> steps;
  std::size_t next = 0;
  DirectoryId id;
};

// What the walk found next.
struct TreeStep {
  enum Kind { kCatalogue, kUnreadable, kEnd } kind = kEnd;
  std::string path;      // the directory as it is opened: the root joined with `relative`
  std::string relative;  // below the root, with '/' between names; "" for the root itself
  int error_code = 0;    // kUnreadable: why the directory could not be read
};

struct TreeWalk {
  std::vector<std::string> roots;  // as given
  std::size_t root = 0;            // the root being walked
  bool root_begun = false;
  std::vector<TreeLevel> levels;
  std::vector<DirectoryId> root_ids;                          // each root's
  std::vector<bool> root_walked;                              // a root inside another, walked there
  std::set<std::pair<std::uint64_t, std::uint64_t>> entered;  // every directory entered
  std::vector<TreeStep> pending;                              // found, to be handed out first
};

// Begins a walk of `roots` (each a directory, as given).
TreeWalk begin_tree_walk(const std::vector<std::string>& roots);

// The next catalogue, or a directory that could not be read (passed over,
// with what is below it), or the end.
TreeStep next_in_tree(TreeWalk* walk);

// The 64-bit FNV-1a hash of `text`'s bytes (offset basis 14695981039346656037,
// prime 1099511628211): fixed, so that a catalogue's shard depends on its
// relative path alone, on every machine and in every version.
std::uint64_t fnv1a_64(const std::string& text);

// Whether the catalogue at `relative` (below its root) is in shard `shard`
// of `shards` (1 <= shard <= shards): its hash modulo `shards` is shard - 1.
bool in_shard(const std::string& relative, std::uint64_t shard, std::uint64_t shards);

}  // namespace folva

#endif  // FOLVA_RUN_TREE_WALK_H_
