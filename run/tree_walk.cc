#include "run/tree_walk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "catalogue/index_format.h"

namespace folva {
namespace {

// A directory entered already, anywhere in the walk (a loop, a bind mount
// of another directory of the trees, a root named twice), is passed over:
// no directory is walked twice.
bool is_entered(TreeWalk* walk, const DirectoryId& id) {
  return !walk->entered.insert({id.volume, id.node}).second;
}

// True when a directory above `root` (its path resolved) is another of
// the roots: `root` is walked inside that one, where its catalogues have
// their paths (and their shards) below that root.
bool is_inside_other_root(const TreeWalk& walk, std::size_t r) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(
      std::filesystem::absolute(std::filesystem::u8path(walk.roots[r]), error), error);
  if (error) return false;
  while (path.has_relative_path()) {
    path = path.parent_path();
    DirectoryId id;
    if (!directory_id(path.u8string(), &id)) continue;
    for (std::size_t other = 0; other < walk.roots.size(); ++other) {
      if (!same_directory_id(walk.root_ids[other], walk.root_ids[r]) &&
          same_directory_id(walk.root_ids[other], id)) {
        return true;
      }
    }
  }
  return false;
}

// The directory as a catalogue: one when it holds a regular file INDEX.
// Below a root, `parent` is the level it is in: the directory is reached
// through that one, never through a link put in its place.
void look_at(TreeWalk* walk, const std::string& path, const std::string& relative,
             const TreeLevel* parent, const std::string& name) {
  if (parent == nullptr ? !is_regular_file(join_path(path, kIndexFileName))
                        : !holds_regular_file_in(parent->path, parent->id, name, kIndexFileName)) {
    return;
  }
  TreeStep step;
  step.kind = TreeStep::kCatalogue;
  step.path = path;
  step.relative = relative;
  walk->pending.push_back(step);
}

// Reads the directory's subdirectories into a new level, or reports that
// it cannot be read; passes over a directory entered already, and below a
// root one that is no longer in its parent level (a link or another
// directory put in its place while the walk went on).
void enter(TreeWalk* walk, const std::string& path, const std::string& relative,
           const TreeLevel* parent, const std::string& name) {
  TreeLevel level;
  std::vector<std::string> names;
  int error_code = 0;
  const SubdirectoryKind kind =
      parent == nullptr
          ? (read_subdirectories(path, &names, &level.id, &error_code)
                 ? SubdirectoryKind::kDirectory
                 : SubdirectoryKind::kUnreadable)
          : read_subdirectories_in(parent->path, parent->id, name, &names, &level.id, &error_code);
  if (kind == SubdirectoryKind::kMissing) return;
  if (kind == SubdirectoryKind::kUnreadable) {
    TreeStep step;
    step.kind = TreeStep::kUnreadable;
    step.path = path;
    step.relative = relative;
    step.error_code = error_code;
    walk->pending.push_back(step);
    return;
  }
  if (is_entered(walk, level.id)) return;
  level.path = path;
  level.relative = relative;
  level.steps.reserve(2 * names.size());
  for (std::string& name_found : names) {
    level.steps.push_back(name_found + "/");
    level.steps.push_back(std::move(name_found));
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
  for (std::size_t r = 0; r < roots.size(); ++r)
    walk.root_walked[r] = is_inside_other_root(walk, r);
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
      // A root entered already (named twice, or met inside another) is not
      // looked at again.
      const DirectoryId& id = walk->root_ids[walk->root];
      if (walk->entered.count({id.volume, id.node}) != 0) continue;
      const std::string& root = walk->roots[walk->root];
      look_at(walk, root, "", nullptr, "");
      enter(walk, root, "", nullptr, "");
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
    // A copy: entering pushes a level, which may move this one.
    const TreeLevel parent{level.path, level.relative, {}, 0, level.id};
    if (into) {
      enter(walk, path, relative, &parent, name);
    } else {
      look_at(walk, path, relative, &parent, name);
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
