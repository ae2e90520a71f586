#include "run/tree_walk.h"

#include <algorithm>

#include "catalogue/index_format.h"

namespace folva {
namespace {

bool is_entered(const TreeWalk& walk, const DirectoryId& id) {
  for (const TreeLevel& level : walk.levels) {
    if (same_directory_id(level.id, id)) return true;
  }
  return false;
}

// A directory that is the root of another walk is walked once: where it is
// met first, inside a root or as its own root.
bool is_other_root_walked(TreeWalk* walk, const DirectoryId& id) {
  for (std::size_t r = 0; r < walk->roots.size(); ++r) {
    const bool current = same_directory_id(walk->root_ids[r], walk->root_ids[walk->root]);
    if (current || !same_directory_id(walk->root_ids[r], id)) continue;
    if (walk->root_walked[r]) return true;
    walk->root_walked[r] = true;
  }
  return false;
}

// The directory as a catalogue: one when it holds a regular file INDEX.
void look_at(TreeWalk* walk, const std::string& path, const std::string& relative) {
  if (!is_regular_file(join_path(path, kIndexFileName))) return;
  TreeStep step;
  step.kind = TreeStep::kCatalogue;
  step.path = path;
  step.relative = relative;
  walk->pending.push_back(step);
}

// Reads the directory's subdirectories into a new level, or reports that
// it cannot be read; passes over a directory entered already (a loop made
// with a bind mount) or walked as another root.
void enter(TreeWalk* walk, const std::string& path, const std::string& relative) {
  TreeLevel level;
  std::vector<std::string> names;
  int error_code = 0;
  if (!read_subdirectories(path, &names, &level.id, &error_code)) {
    TreeStep step;
    step.kind = TreeStep::kUnreadable;
    step.path = path;
    step.relative = relative;
    step.error_code = error_code;
    walk->pending.push_back(step);
    return;
  }
  if (is_entered(*walk, level.id) || is_other_root_walked(walk, level.id)) return;
  level.path = path;
  level.relative = relative;
  level.steps.reserve(2 * names.size());
  for (std::string& name : names) {
    level.steps.push_back(name + "/");
    level.steps.push_back(std::move(name));
  }
  std::sort(level.steps.begin(), level.steps.end());
  walk->levels.push_back(std::move(level));
}

}  // namespace

TreeWalk begin_tree_walk(const std::vector<std::string>& roots) {
  TreeWalk walk;
  walk.roots = roots;
  walk.root_ids.resize(roots.size());
  walk.root_walked.assign(roots.size(), false);
  for (std::size_t r = 0; r < roots.size(); ++r) {
    // A root that is no directory has no identity; no other matches it.
    if (!directory_id(roots[r], &walk.root_ids[r])) {
      walk.root_ids[r] = {~std::uint64_t{0}, ~std::uint64_t{0} - r};
    }
  }
  return walk;
}

TreeStep next_in_tree(TreeWalk* walk) {
  for (;;) {
    if (!walk->pending.empty()) {
      const TreeStep step = walk->pending.front();
      walk->pending.erase(walk->pending.begin());
      return step;
    }
    if (walk->levels.empty()) {
      if (walk->root_begun) {
        ++walk->root;
        walk->root_begun = false;
      }
      if (walk->root == walk->roots.size()) return TreeStep();
      if (walk->root_walked[walk->root]) {
        ++walk->root;
        continue;
      }
      walk->root_begun = true;
      // The same directory named again as a root is walked once.
      for (std::size_t r = walk->root; r < walk->roots.size(); ++r) {
        if (same_directory_id(walk->root_ids[r], walk->root_ids[walk->root])) {
          walk->root_walked[r] = true;
        }
      }
      const std::string& root = walk->roots[walk->root];
      look_at(walk, root, "");
      enter(walk, root, "");
      continue;
    }
    TreeLevel& level = walk->levels.back();
    if (level.next == level.steps.size()) {
      walk->levels.pop_back();
      continue;
    }
    const std::string step = level.steps[level.next++];
    const bool into = step.back() == '/';
    const std::string name = into ? step.substr(0, step.size() - 1) : step;
    const std::string path = join_path(level.path, name);
    const std::string relative = level.relative.empty() ? name : level.relative + "/" + name;
    if (into) {
      enter(walk, path, relative);
    } else {
      look_at(walk, path, relative);
    }
  }
}

std::uint64_t fnv1a_64(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

bool in_shard(const std::string& relative, std::uint64_t shard, std::uint64_t shards) {
  return fnv1a_64(relative) % shards == shard - 1;
}

}  // namespace folva
