// Fuzzes the tree walk: the input builds a small tree in a scratch
// directory (directories, catalogues, an INDEX that is a directory, plain
// files, links to directories of the tree, to the tree's top and to a
// catalogue outside it) and picks the roots (the tree, twice, or with one
// of its directories before or after it). The walk must then report every
// directory of the tree holding a regular file INDEX exactly once, nothing
// reached through a link and nothing outside the tree, and for a single
// root in the paths' bytewise order.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "run/tree_walk.h"
#include "tests/harness.h"

namespace fs = std::filesystem;
using folva_fuzz::check;

namespace {

const char* const kNames[] = {"a", "b", "a-b", "a.b", "ab", "-", "A", "a b", "zz", "INDEX"};
constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];

const folva_fuzz::Scratch& scratch() {
  static const folva_fuzz::Scratch made = folva_fuzz::make_scratch("tree");
  return made;
}

std::string join(const std::string& a, const std::string& b) { return a.empty() ? b : a + "/" + b; }

std::string listed(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& p : paths) text += "  " + p + "\n";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 64) return -1;
  const std::string work = scratch().work;
  folva_fuzz::empty_dir(work);
  const folva_fuzz::InDir in(work);
  // Outside the tree: a catalogue that a link may point to.
  fs::create_directories("outside/inner");
  folva_test::write_file("outside/INDEX", "x");
  folva_test::write_file("outside/inner/INDEX", "x");
  fs::create_directory("t");

  std::vector<std::string> dirs = {""};  // the tree's real directories, below t
  std::set<std::string> catalogues;      // those holding a regular INDEX
  for (std::size_t i = 1; i + 2 < size; i += 3) {
    const unsigned kind = data[i] % 7;
    const std::string parent = dirs[data[i + 1] % dirs.size()];
    const std::string name = kNames[data[i + 2] % kNameCount];
    const std::string rel = join(parent, name);
    const std::string path = "t/" + rel;
    std::error_code error;
    if (fs::symlink_status(path, error).type() != fs::file_type::not_found) continue;
    if (name == "INDEX" && kind != 2 && kind != 5) continue;
    switch (kind) {
      case 0:
      case 1:
        fs::create_directory(path);
        dirs.push_back(rel);
        if (kind == 1) {
          folva_test::write_file(path + "/INDEX", "x");
          catalogues.insert(rel);
        }
        break;
      case 2:
        folva_test::write_file(join("t/" + parent, "INDEX"), "x");
        if (fs::is_regular_file(join("t/" + parent, "INDEX"))) catalogues.insert(parent);
        break;
      case 3: {
        // To a directory of the tree (its top among them): never followed.
        const std::string target = dirs[data[i + 2] % dirs.size()];
        fs::create_directory_symlink(fs::absolute("t/" + target), path);
        break;
      }
      case 4:
        fs::create_directory_symlink(fs::absolute(name == "a" ? "outside/inner" : "outside"), path);
        break;
      case 5:
        fs::create_directories(join("t/" + parent, "INDEX"), error);
        break;
      default:
        folva_test::write_file(path, "plain");
        break;
    }
  }

  const std::string first = dirs.size() > 1 ? "t/" + dirs[1] : "t";
  std::vector<std::string> roots;
  switch (data[0] % 4) {
    case 0:
      roots = {"t"};
      break;
    case 1:
      roots = {"t", "t"};
      break;
    case 2:
      roots = {first, "t"};
      break;
    default:
      roots = {"t", first};
      break;
  }

  const std::string top = fs::canonical("t").string();
  folva::TreeWalk walk = folva::begin_tree_walk(roots);
  std::vector<std::string> found;  // below t, as the file system has them
  std::vector<std::string> relatives;
  for (;;) {
    const folva::TreeStep step = folva::next_in_tree(&walk);
    if (step.kind == folva::TreeStep::kEnd) break;
    check(step.kind == folva::TreeStep::kCatalogue, "a directory of the tree unreadable",
          step.path);
    const std::string real = fs::canonical(step.path).string();
    check(real.compare(0, top.size(), top) == 0 &&
              (real.size() == top.size() || real[top.size()] == '/'),
          "a catalogue outside the tree", step.path + " is " + real);
    check(fs::is_regular_file(step.path + "/INDEX"), "a catalogue without a regular INDEX",
          step.path);
    found.push_back(real.size() == top.size() ? "" : real.substr(top.size() + 1));
    relatives.push_back(step.relative);
  }
  std::vector<std::string> sorted = found;
  std::sort(sorted.begin(), sorted.end());
  check(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end(),
        "a catalogue reported twice", listed(found));
  const std::vector<std::string> expected(catalogues.begin(), catalogues.end());
  check(sorted == expected, "other catalogues than the tree's",
        "found\n" + listed(found) + "expected\n" + listed(expected));
  if (roots.size() == 1) {
    check(std::is_sorted(relatives.begin(), relatives.end()), "not in the paths' order",
          listed(relatives));
  }
  return 0;
}
