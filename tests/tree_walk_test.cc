// The shard of a catalogue, pinned: fnv1a_64 and in_shard against values
// worked out apart from the program (FNV-1a's definition in Python's
// integers; the first three are FNV-1a's published test vectors), so that
// a change of hash, of byte order or of signedness shows here, and not
// only as shards that shift between versions. And (at the end) a directory
// swapped for a link while the walk goes on leads nowhere.
#include "run/tree_walk.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

constexpr std::uint64_t kShardCounts[] = {1, 2, 7, 16, std::uint64_t{1} << 63};

struct ShardCase {
  const char* what;
  std::string relative;
  std::uint64_t hash;
  std::uint64_t shard[5];  // of 1, 2, 7, 16 and 2^63 shards, as kShardCounts
};

TEST(Shards, PinnedHashesAndShardsOfRelativePaths) {
  const ShardCase cases[] = {
      {"the root itself", "", 0xcbf29ce484222325u, {1, 2, 3, 6, 5472609002491880230u}},
      {"one letter", "a", 0xaf63dc4c8601ec8cu, {1, 1, 6, 13, 3414815163700866189u}},
      {"a word", "foobar", 0x85944171f73967e8u, {1, 1, 7, 9, 402018224477661161u}},
      {"one level down", "scans/run1", 0xb14e6e6e2ca8172eu, {1, 1, 5, 15, 3552898575516571439u}},
      {"two levels down",
       "scans/2024/run-07",
       0x8331db1c10b10032u,
       {1, 1, 4, 3, 230205969558208563u}},
      {"UTF-8 names",
       "d\xc3\xa9j\xc3\xa0/\xe6\xb8\xac\xe5\xae\x9a",
       0x3711ad27cf11ae40u,
       {1, 1, 5, 1, 3968143133179489857u}},
      {"bytes of the upper half",
       "\x80\xfe\xff",
       0x2eeab71ae0ccd384u,
       {1, 1, 5, 5, 3380715796363531141u}},
      {"a name of 255 bytes",
       std::string(255, 'n'),
       0xc2c977771654d7a9u,
       {1, 2, 6, 10, 4812509030181558186u}},
      {"40 levels down",
       [] {
         std::string path;
         for (int i = 0; i < 40; ++i) path += "level/";
         return path + "last";
       }(),
       0x1762c1b11a5d18a9u,
       {1, 2, 5, 10, 1685122176985667754u}},
  };
  for (const ShardCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(folva::fnv1a_64(c.relative), c.hash);
    for (std::size_t k = 0; k < std::size(kShardCounts); ++k) {
      const std::uint64_t shards = kShardCounts[k];
      SCOPED_TRACE(std::to_string(shards) + " shards");
      EXPECT_TRUE(folva::in_shard(c.relative, c.shard[k], shards));
      if (shards <= 16) {
        // In that shard and no other.
        for (std::uint64_t shard = 1; shard <= shards; ++shard) {
          EXPECT_EQ(folva::in_shard(c.relative, shard, shards), shard == c.shard[k]) << shard;
        }
      } else {
        EXPECT_FALSE(folva::in_shard(c.relative, c.shard[k] % shards + 1, shards));
        EXPECT_FALSE(
            folva::in_shard(c.relative, c.shard[k] - 1 == 0 ? shards : c.shard[k] - 1, shards));
      }
    }
  }
}

#ifndef _WIN32
// A directory of the tree replaced by a link to a catalogue outside it
// while the walk goes on (after the first catalogue is handed out): the
// directory not yet looked at, or the one being walked. Nothing outside
// the tree is handed out, nor anything below the link.
TEST(TreeWalk, DirectorySwappedForALinkLeadsNowhere) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::vector<std::string> catalogues;  // below root
    std::string first;                    // handed out before the swap
    std::string swapped;                  // below root: replaced by a link to outside
  };
  const Case cases[] = {
      {"not yet looked at", {"a", "zz"}, "a", "zz"},
      {"the parent being walked", {"b/c", "b/d"}, "b/c", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folva_test::ScratchDir dir;
    const fs::path root = dir.path / "root";
    const fs::path outside = dir.path / "outside";
    for (const std::string& catalogue : c.catalogues) {
      fs::create_directories(root / catalogue);
      folva_test::write_file(root / catalogue / "INDEX", "x");
    }
    // Outside: a catalogue of every name the walk could look for there.
    for (const char* name : {"", "sub", "c", "d", "d/e", "zz"}) {
      fs::create_directories(outside / name);
      folva_test::write_file(outside / name / "INDEX", "x");
    }
    folva::TreeWalk walk = folva::begin_tree_walk({root.string()});
    folva::TreeStep step = folva::next_in_tree(&walk);
    ASSERT_EQ(step.kind, folva::TreeStep::kCatalogue);
    ASSERT_EQ(step.relative, c.first);
    // Moved away, not removed, so that no new directory takes its number.
    fs::rename(root / c.swapped, dir.path / "moved");
    fs::create_directory_symlink(outside, root / c.swapped);
    std::vector<std::string> after;
    for (step = folva::next_in_tree(&walk); step.kind != folva::TreeStep::kEnd;
         step = folva::next_in_tree(&walk)) {
      after.push_back(step.relative);
    }
    EXPECT_EQ(after, std::vector<std::string>{});
  }
}
#endif

}  // namespace
