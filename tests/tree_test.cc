// Archives: -C, -o and --tree on generated trees (nested catalogues, an
// empty directory, one that cannot be read, a symbolic link loop, a FIFO
// named INDEX, a read-only catalogue converted elsewhere), the report's
// order and words on one core and on all, --shard, and the progress line
// on a pseudo-terminal. POSIX: runs as another user and on one core.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

using folva_test::index_bytes;
using folva_test::list_dir;
using folva_test::ramp;
using folva_test::read_file;
using folva_test::RunResult;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
using folva_test::write_file;

const std::string kFiveLines =
    " 10.00\t     0\r\n 10.02\t     5\r\n 10.04\t    21\r\n 10.06\t    48\r\n 10.08\t    86\r\n";

// Runs the program in `dir` with `args`, nothing on standard input; as
// nobody (so that permissions apply to root too) or held to one core when
// asked.
RunResult run(const fs::path& dir, const std::vector<std::string>& args, bool as_nobody = false,
              bool one_core = false) {
  folva_test::RunOptions options;
  options.args = args;
  options.as_nobody = as_nobody;
  options.one_core = one_core;
  return folva_test::run_program(dir, options);
}

// A catalogue of one entry per name, each of five lines from a data file
// of its own; a name in `missing` gets no data file.
void write_catalogue(const fs::path& dir, const std::vector<std::string>& names,
                     const std::set<std::string>& missing = {}) {
  fs::create_directories(dir);
  std::vector<folva_test::StoredEntry> entries;
  for (const std::string& name : names) {
    entries.push_back({name, 10000, 10100, 20});
    if (missing.count(name) == 0) write_file(dir / name, sample_bytes(ramp(5)));
  }
  write_file(dir / "INDEX", index_bytes(entries));
}

// The tree of the tests under dir/root: catalogues in a, a/b, a-c and
// z/deep (whose paths sort as a, a-c, a/b, z/deep), an empty directory, a
// FIFO named INDEX, a link back up and a link to a catalogue (neither
// followed).
void write_tree(const fs::path& root) {
  write_catalogue(root / "a", {"A1", "LOST"}, {"LOST"});
  write_catalogue(root / "a" / "b", {"B1"});
  write_catalogue(root / "a-c", {"C1"});
  write_catalogue(root / "z" / "deep", {"D1", "D2"});
  fs::create_directories(root / "empty");
  fs::create_directories(root / "fifo");
  ASSERT_EQ(mkfifo((root / "fifo" / "INDEX").c_str(), 0666), 0);
  fs::create_directory_symlink("..", root / "a" / "b" / "up");
  fs::create_directory_symlink("z", root / "zlink");
}

const char kTreeReport[] =
    "root/a/A1.txt: 5 lines\n"
    "root/a-c/C1.txt: 5 lines\n"
    "root/a/b/B1.txt: 5 lines\n"
    "root/z/deep/D1.txt: 5 lines\n"
    "root/z/deep/D2.txt: 5 lines\n"
    "4 catalogues, 5 converted, 1 failed\n";

// Every catalogue once, in the paths' bytewise order, each table beside
// its data with the dialogue's bytes; the same lines on one core and on all.
TEST(Tree, ConvertsEveryCatalogueInPathOrderOnOneCoreAndOnAll) {
  for (const bool one_core : {false, true}) {
    SCOPED_TRACE(one_core ? "one core" : "all cores");
    ScratchDir dir;
    write_tree(dir.path / "root");
    const RunResult result = run(dir.path, {"--tree", "root"}, false, one_core);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kTreeReport);
    EXPECT_EQ(result.err,
              "Error: root/a: Could not open the file 'LOST': No such file or directory\n");
    for (const char* table :
         {"a/A1.txt", "a/b/B1.txt", "a-c/C1.txt", "z/deep/D1.txt", "z/deep/D2.txt"}) {
      EXPECT_EQ(read_file(dir.path / "root" / table), kFiveLines) << table;
    }
    EXPECT_EQ(list_dir(dir.path / "root" / "empty"), std::vector<std::string>{});
    EXPECT_EQ(list_dir(dir.path / "root" / "fifo"), std::vector<std::string>{"INDEX"});
    // Quiet: the tables' lines go, the failure and the summary stay.
    const RunResult quiet = run(dir.path, {"-q", "-r", "root"}, false, one_core);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "4 catalogues, 5 converted, 1 failed\n");
    EXPECT_EQ(quiet.err, result.err);
  }
}

// With -o the output mirrors the tree and nothing is written in it; -C
// makes the paths relative to another directory, and the messages name
// them as given.
TEST(Tree, OutputDirectoryMirrorsTheTree) {
  ScratchDir dir;
  write_tree(dir.path / "data" / "root");
  const RunResult result = run(dir.path, {"-C", "data", "--tree", "root", "-o", "../out/x"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "data/../out/x/a/A1.txt: 5 lines\n"
            "data/../out/x/a-c/C1.txt: 5 lines\n"
            "data/../out/x/a/b/B1.txt: 5 lines\n"
            "data/../out/x/z/deep/D1.txt: 5 lines\n"
            "data/../out/x/z/deep/D2.txt: 5 lines\n"
            "4 catalogues, 5 converted, 1 failed\n");
  EXPECT_EQ(result.err.rfind("Error: data/root/a: Could not open the file 'LOST'", 0), 0u)
      << result.err;
  for (const char* table :
       {"a/A1.txt", "a/b/B1.txt", "a-c/C1.txt", "z/deep/D1.txt", "z/deep/D2.txt"}) {
    EXPECT_EQ(read_file(dir.path / "out" / "x" / table), kFiveLines) << table;
  }
  EXPECT_EQ(list_dir(dir.path / "out" / "x"), (std::vector<std::string>{"a", "a-c", "z"}));
  EXPECT_EQ(list_dir(dir.path / "data" / "root" / "a"),
            (std::vector<std::string>{"A1", "INDEX", "b"}));
}

// A catalogue whose INDEX cannot be read leaves no output directory under
// -o, nor one that lists no entry where that is a failure (a page of no
// entries is written); one below a failed catalogue still gets its own.
TEST(Tree, FailedCatalogueLeavesNoOutputDirectory) {
  ScratchDir dir;
  const fs::path root = dir.path / "root";
  write_catalogue(root / "good", {"G1"});
  write_catalogue(root / "cut", {"C1"});
  fs::resize_file(root / "cut" / "INDEX", 10);
  write_catalogue(root / "none", {});
  write_catalogue(root / "deep" / "inner", {"I1"});
  write_file(root / "deep" / "INDEX", "not a catalogue");
  for (const bool html : {false, true}) {
    SCOPED_TRACE(html ? "--html" : "tables");
    std::vector<std::string> args = {"-q", "--tree", "root", "-o", "out"};
    if (html) args.push_back("--html");
    const RunResult result = run(dir.path, args);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(list_dir(dir.path / "out"), html ? (std::vector<std::string>{"deep", "good", "none"})
                                               : (std::vector<std::string>{"deep", "good"}));
    EXPECT_EQ(list_dir(dir.path / "out" / "deep"), std::vector<std::string>{"inner"});
    fs::remove_all(dir.path / "out");
  }
}

// -C and -o in every mode of one catalogue: messages and report lines
// name the directory as given, names escaped as --list shows them. The
// runs share their scratch directories and come in order: a later one sees
// what an earlier one wrote.
TEST(Tree, DirectoryAndOutputInEveryMode) {
  // A file afterwards, relative to the run's scratch directory: its whole
  // bytes, or bytes it holds somewhere.
  struct FileCheck {
    fs::path path;
    std::string bytes;
    bool whole = true;
  };
  struct Case {
    const char* what;
    bool elsewhere;  // in the second scratch directory
    std::vector<std::string> args;
    std::string input;
    int status;
    std::optional<std::string> out = {};
    std::vector<std::string> out_holds = {};
    std::optional<std::string> err = {};
    std::vector<FileCheck> files = {};
    std::vector<fs::path> absent = {};
    std::vector<std::pair<fs::path, std::vector<std::string>>> listings = {};
  };
  const std::string cat = "scans/run\x1b";
  const std::string shown = "scans/run\\x1b";
  const Case cases[] = {
      {"--all in the directory",
       false,
       {"-C", cat, "--all"},
       "",
       1,
       shown + "/A1.txt: 5 lines\n1 converted, 1 failed\n",
       {},
       "Error: " + shown + ": Could not open the file 'LOST': No such file or directory\n",
       {{cat + "/A1.txt", kFiveLines}}},
      {"one entry into an output directory",
       false,
       {"-C", cat, "1", "-o", "../out"},
       "",
       0,
       shown + "/../out/A1.txt: 5 lines\n",
       {},
       {},
       {{"scans/out/A1.txt", kFiveLines}}},
      {"--list of the directory",
       false,
       {"--list", "--directory=" + cat, "2"},
       "",
       0,
       {},
       {"LOST", "missing"}},
      {"--html of a directory without INDEX",  // no INDEX in scans itself
       false,
       {"--html", "-C", "scans", "-o", "pages/p"},
       "",
       1,
       {},
       {},
       {},
       {},
       {"scans/pages/p/INDEX.html"}},
      {"--html into an output directory",
       false,
       {"--html", "-C", cat, "-o", "../pages"},
       "",
       0,
       shown + "/../pages/INDEX.html: 2 entries, 1 plotted\n",
       {},
       {},
       {{"scans/pages/INDEX.html", "<title>", false}},
       {cat + "/INDEX.html"}},
      // The dialogue in another directory, its bytes as always, its table in
      // the output directory.
      {"the dialogue",
       true,
       {"-C", "scans", "-o", "../tables"},
       "1\n",
       0,
       folva_test::one_entry_dialogue("A1      ") + " Converting Data ...\r\n... Finished.\r\n",
       {},
       {},
       {{"tables/A1.txt", kFiveLines}},
       {},
       {{"scans", {"A1", "INDEX"}}}},
      // No entry chosen, nothing converted: no output directory either.
      {"the dialogue, no entry chosen",
       true,
       {"-C", "scans", "-o", "../unused"},
       "",
       1,
       {},
       {},
       {},
       {},
       {"unused"}},
      {"a directory that is not there",
       false,
       {"-C", "nowhere", "--all"},
       "",
       1,
       "",
       {},
       "Error: Could not change to the directory 'nowhere': No such file or directory\n"},
  };
  ScratchDir dir;
  write_catalogue(dir.path / cat, {"A1", "LOST"}, {"LOST"});
  ScratchDir elsewhere;
  write_catalogue(elsewhere.path / "scans", {"A1"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path& at = c.elsewhere ? elsewhere.path : dir.path;
    const RunResult result = folva_test::run_with_args(at, c.args, c.input);
    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.out) {
      EXPECT_EQ(result.out, *c.out);
    }
    for (const std::string& part : c.out_holds) {
      EXPECT_NE(result.out.find(part), std::string::npos) << part;
    }
    if (c.err) {
      EXPECT_EQ(result.err, *c.err);
    }
    for (const FileCheck& file : c.files) {
      if (file.whole) {
        EXPECT_EQ(read_file(at / file.path), file.bytes) << file.path;
      } else {
        EXPECT_NE(read_file(at / file.path).find(file.bytes), std::string::npos) << file.path;
      }
    }
    for (const fs::path& path : c.absent) EXPECT_FALSE(fs::exists(at / path)) << path;
    for (const auto& [path, names] : c.listings) EXPECT_EQ(list_dir(at / path), names) << path;
  }
}

// The output directory keeps the rule that a table never takes the name of
// one of the catalogue's files when it is the catalogue's own directory,
// however it is named; elsewhere the table is written.
TEST(Tree, OutputDirectoryThatIsTheCatalogues) {
  ScratchDir dir;
  write_catalogue(dir.path / "scans", {"X", "X.txt"});
  const std::string data = read_file(dir.path / "scans" / "X.txt");
  for (const char* output : {".", "../scans", "./"}) {
    SCOPED_TRACE(output);
    const RunResult result = run(dir.path, {{"-C", "scans", "-o", output, "1"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("Error: scans: The file 'X.txt' is listed in 'INDEX'", 0), 0u)
        << result.err;
    EXPECT_EQ(read_file(dir.path / "scans" / "X.txt"), data);
  }
  const RunResult elsewhere = run(dir.path, {{"-C", "scans", "-o", "../out", "1"}});
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
  EXPECT_EQ(read_file(dir.path / "out" / "X.txt"), kFiveLines);
  EXPECT_EQ(read_file(dir.path / "scans" / "X.txt"), data);
}

// An output directory that is another catalogue's directory keeps that
// catalogue's data files: a table of the same name is refused, the others
// are written; with -C and with --tree alike.
TEST(Tree, OutputDirectoryOfAnotherCatalogueKeepsItsFiles) {
  ScratchDir dir;
  write_catalogue(dir.path / "root" / "run1", {"S", "T"});
  write_catalogue(dir.path / "root" / "run2", {"S.txt"});
  const std::string data = read_file(dir.path / "root" / "run2" / "S.txt");
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"-C", "root/run1", "-o", "../run2", "--all"},
       "root/run1/../run2/T.txt: 5 lines\n1 converted, 1 failed\n",
       "Error: root/run1: The file 'S.txt' is listed in 'root/run1/../run2/INDEX' and is not "
       "overwritten\n"},
      {{"--tree", "root/run1", "-o", "root/run2"},
       "root/run2/T.txt: 5 lines\n1 catalogues, 1 converted, 1 failed\n",
       "Error: root/run1: The file 'S.txt' is listed in 'root/run2/INDEX' and is not "
       "overwritten\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const RunResult result = run(dir.path, c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(read_file(dir.path / "root" / "run2" / "S.txt"), data);
    EXPECT_EQ(read_file(dir.path / "root" / "run2" / "T.txt"), kFiveLines);
  }
}

// An output directory whose INDEX cannot be read whole (cut short,
// unreadable to the user, no regular file) is refused: the names of its
// files are not known, so nothing is written there.
TEST(Tree, OutputCatalogueThatCannotBeReadIsRefused) {
  ScratchDir dir;
  write_catalogue(dir.path / "src", {"S"});
  write_catalogue(dir.path / "other", {"S.txt", "U"});
  const fs::path index = dir.path / "other" / "INDEX";
  const std::string whole = read_file(index);
  const std::string data = read_file(dir.path / "other" / "S.txt");
  struct Case {
    const char* what;
    std::string index;
    fs::perms perms;
    bool as_nobody;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"cut short", whole.substr(0, whole.size() - 10), fs::perms::owner_read, false,
       "The file 'INDEX' ends before record 2"},
      {"unreadable", whole, fs::perms::owner_read | fs::perms::owner_write, true,
       "Could not open the file 'INDEX': Permission denied"},
  };
  // Open to the user nobody, but for INDEX.
  for (const fs::path& path : {dir.path, dir.path / "src", dir.path / "other"}) {
    fs::permissions(path, fs::perms::all);
    for (const fs::directory_entry& file : fs::directory_iterator(path)) {
      if (file.is_regular_file()) fs::permissions(file.path(), fs::perms::all);
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(index, c.index);
    fs::permissions(index, c.perms | fs::perms::owner_read);
    if (c.as_nobody) fs::permissions(index, c.perms);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-C", "src", "--all", "-o", "../other"},
          std::vector<std::string>{"-r", "src", "-o", "other"}}) {
      const RunResult result = run(dir.path, args, c.as_nobody);
      EXPECT_EQ(result.status, 1);
      const std::string shown = args[0] == "-C" ? "src/../other/INDEX" : "other/INDEX";
      EXPECT_EQ(result.err, "Error: src: The output directory's catalogue '" + shown +
                                "' cannot be read whole (" + c.why + "): nothing is written\n");
      EXPECT_EQ(read_file(dir.path / "other" / "S.txt"), data);
    }
  }
}

// A table that cannot be created in the output directory is named there.
TEST(Tree, ATableThatCannotBeCreatedIsNamedInTheOutputDirectory) {
  ScratchDir dir;
  write_catalogue(dir.path / "src", {"S"});
  fs::create_directories(dir.path / "src" / "ro");
  for (const fs::path& path : {dir.path, dir.path / "src", dir.path / "src" / "S"}) {
    fs::permissions(path, fs::perms::all);
  }
  fs::permissions(dir.path / "src" / "INDEX", fs::perms::all);
  fs::permissions(dir.path / "src" / "ro",
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const RunResult result = run(dir.path, {"-C", "src", "-o", "ro", "1"}, true);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error: src: Could not open the file 'src/ro/S.txt': Permission denied\n");
}

// An empty data name names no file wherever the catalogue is: missing in
// another directory as in the working one, never the directory itself.
TEST(Tree, AnEmptyDataNameIsMissingInAnyDirectory) {
  ScratchDir dir;
  write_catalogue(dir.path / "scans", {""});
  const std::string missing =
      "Error: scans: Could not open the file '': No such file or directory\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"-C", "scans", "1"}, "", missing},
      {{"-q", "--tree", "scans"}, "1 catalogues, 0 converted, 1 failed\n", missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const RunResult result = run(dir.path, c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
  const RunResult listed = run(dir.path, {"--list", "--tree", "scans"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.substr(listed.out.size() - 8), "missing\n") << listed.out;
}

// Run as nobody: a catalogue that may not be changed converts with -o and
// keeps every byte; a directory that cannot be read is told and passed over.
TEST(Tree, ReadOnlyCatalogueAndUnreadableDirectory) {
  if (geteuid() != 0 && access("/", W_OK) == 0) GTEST_SKIP() << "permissions not enforced";
  ScratchDir dir;
  write_tree(dir.path / "root");
  write_catalogue(dir.path / "root" / "locked" / "inner", {"L1"});
  fs::create_directories(dir.path / "out");
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir.path / "out").c_str(), 0777), 0);
  for (const auto& item : fs::recursive_directory_iterator(dir.path / "root")) {
    if (item.is_directory() && !item.is_symlink()) chmod(item.path().c_str(), 0555);
  }
  ASSERT_EQ(chmod((dir.path / "root" / "locked").c_str(), 0), 0);
  const bool root = geteuid() == 0;
  const RunResult result = run(dir.path, {"--tree", "root", "-o", "out"}, root);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "out/a/A1.txt: 5 lines\n"
            "out/a-c/C1.txt: 5 lines\n"
            "out/a/b/B1.txt: 5 lines\n"
            "out/z/deep/D1.txt: 5 lines\n"
            "out/z/deep/D2.txt: 5 lines\n"
            "4 catalogues, 5 converted, 2 failed\n");
  EXPECT_NE(
      result.err.find("Error: root/locked: Could not read the directory: Permission denied\n"),
      std::string::npos)
      << result.err;
  EXPECT_EQ(list_dir(dir.path / "root" / "a"), (std::vector<std::string>{"A1", "INDEX", "b"}));
  EXPECT_EQ(read_file(dir.path / "out" / "z" / "deep" / "D2.txt"), kFiveLines);
  // Without -o the same run fails in each catalogue and writes nothing.
  const RunResult beside = run(dir.path, {"-q", "--tree", "root"}, root);
  EXPECT_EQ(beside.status, 1);
  EXPECT_EQ(beside.out, "4 catalogues, 0 converted, 7 failed\n");
  EXPECT_EQ(list_dir(dir.path / "root" / "a"), (std::vector<std::string>{"A1", "INDEX", "b"}));
  ASSERT_EQ(chmod((dir.path / "root" / "locked").c_str(), 0755), 0);
  for (const auto& item : fs::recursive_directory_iterator(dir.path / "root")) {
    if (item.is_directory() && !item.is_symlink()) chmod(item.path().c_str(), 0755);
  }
}

// The catalogues of the tree's shards: for N = 1, 2, 3 and 7 the shards are
// disjoint and together the whole; a catalogue added moves no other.
TEST(Tree, ShardsAreDisjointTheirUnionWholeAndStable) {
  ScratchDir dir;
  const std::vector<std::string> names = {"p1", "p2", "q/r", "q/s", "t", "u/v/w", "x9", "y"};
  for (const std::string& name : names) write_catalogue(dir.path / "root" / name, {"E"});
  auto lines_of = [](const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
      const std::string line = text.substr(begin, end - begin);
      if (line.find(" catalogues, ") == std::string::npos) lines.push_back(line);
    }
    return lines;
  };
  const RunResult whole = run(dir.path, {"-r", "root"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::vector<std::string> all = lines_of(whole.out);
  ASSERT_EQ(all.size(), names.size());
  std::vector<std::vector<std::string>> before;
  for (const int n : {1, 2, 3, 7}) {
    std::vector<std::string> joined;
    for (int k = 1; k <= n; ++k) {
      const std::string shard = std::to_string(k) + "/" + std::to_string(n);
      const RunResult part = run(dir.path, {"-r", "root", "--shard", shard});
      ASSERT_EQ(part.status, 0) << shard << part.err;
      const std::vector<std::string> mine = lines_of(part.out);
      before.push_back(mine);
      joined.insert(joined.end(), mine.begin(), mine.end());
    }
    std::sort(joined.begin(), joined.end());
    std::vector<std::string> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(joined, sorted) << n;  // each catalogue in exactly one shard
  }
  write_catalogue(dir.path / "root" / "q" / "new", {"E"});
  std::size_t i = 0;
  for (const int n : {1, 2, 3, 7}) {
    for (int k = 1; k <= n; ++k, ++i) {
      const std::string shard = std::to_string(k) + "/" + std::to_string(n);
      std::vector<std::string> now = lines_of(run(dir.path, {"-r", "root", "--shard", shard}).out);
      now.erase(std::remove(now.begin(), now.end(), "root/q/new/E.txt: 5 lines"), now.end());
      EXPECT_EQ(now, before[i]) << shard;
    }
  }
}

// Roots named twice or one inside another: no directory twice; --list and
// --html of a tree; a missing root is told.
TEST(Tree, RootsListingsAndPages) {
  ScratchDir dir;
  write_tree(dir.path / "root");
  const RunResult twice = run(dir.path, {"-q", "-r", "root", "root/a", "./root"});
  EXPECT_EQ(twice.out, "4 catalogues, 5 converted, 1 failed\n");
  const std::vector<std::string> converted = list_dir(dir.path / "root" / "a");
  const RunResult list = run(dir.path, {"--list", "-r", "root/a", "root/z"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out.rfind("root/a:\n  No  Name", 0), 0u) << list.out;
  EXPECT_NE(list.out.find("missing\n\nroot/a/b:\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\n\nroot/z/deep:\n"), std::string::npos) << list.out;
  EXPECT_EQ(list_dir(dir.path / "root" / "a"), converted);
  const RunResult pages = run(dir.path, {"--html", "-r", "root", "-o", "pages"});
  EXPECT_EQ(pages.status, 0) << pages.err;
  EXPECT_EQ(pages.out,
            "pages/a/INDEX.html: 2 entries, 1 plotted\n"
            "pages/a-c/INDEX.html: 1 entries, 1 plotted\n"
            "pages/a/b/INDEX.html: 1 entries, 1 plotted\n"
            "pages/z/deep/INDEX.html: 2 entries, 2 plotted\n"
            "4 catalogues, 4 pages written, 0 failed\n");
  const RunResult missing = run(dir.path, {"-r", "nowhere"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "0 catalogues, 0 converted, 1 failed\n");
  EXPECT_EQ(missing.err,
            "Error: nowhere: Could not read the directory: No such file or directory\n");
}

// Two outputs of one run that are one file: the later is refused, naming
// the file and what wrote it first, and the first is kept; over roots,
// roots that are catalogues themselves, and pages.
TEST(Tree, NoTwoOutputsOfARunAreOneFile) {
  ScratchDir dir;
  write_catalogue(dir.path / "r1" / "a", {"SAME"});
  write_catalogue(dir.path / "r2" / "a", {"SAME"});
  // r2's scan differs, so that the table kept tells whose it is.
  write_file(dir.path / "r2" / "a" / "SAME", sample_bytes(std::vector<std::uint16_t>(5, 7)));
  for (const bool one_core : {true, false}) {
    fs::remove_all(dir.path / "out");
    const RunResult result = run(dir.path, {"-r", "r1", "r2", "-o", "out"}, false, one_core);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "out/a/SAME.txt: 5 lines\n2 catalogues, 1 converted, 1 failed\n");
    EXPECT_EQ(result.err,
              "Error: out/a/SAME.txt was written for r1/a in this run, not written for r2/a\n");
    EXPECT_EQ(read_file(dir.path / "out" / "a" / "SAME.txt"), kFiveLines);
  }
  write_catalogue(dir.path / "c1", {"X"});
  write_catalogue(dir.path / "c2", {"X"});
  const RunResult roots = run(dir.path, {"-q", "-r", "c1", "c2", "-o", "cs"});
  EXPECT_EQ(roots.status, 1);
  EXPECT_EQ(roots.err, "Error: cs/X.txt was written for c1 in this run, not written for c2\n");
  const RunResult pages = run(dir.path, {"--html", "-r", "r1", "r2", "-o", "outh"});
  EXPECT_EQ(pages.status, 1);
  EXPECT_EQ(pages.out,
            "outh/a/INDEX.html: 1 entries, 1 plotted\n2 catalogues, 1 pages written, 1 failed\n");
  EXPECT_EQ(pages.err,
            "Error: outh/a/INDEX.html was written for r1/a in this run, not written for r2/a\n");
}

// A root inside another root, named before it: walked once, inside the
// other, with its path there and so in one shard; --list the same.
TEST(Tree, ARootInsideAnotherIsWalkedOnceInOneShard) {
  ScratchDir dir;
  write_catalogue(dir.path / "q", {"Y"});
  write_catalogue(dir.path / "q" / "a", {"X"});
  const RunResult result = run(dir.path, {"-r", "q/a", "q", "-o", "out2"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "out2/Y.txt: 5 lines\nout2/a/X.txt: 5 lines\n"
            "2 catalogues, 2 converted, 0 failed\n");
  EXPECT_EQ(list_dir(dir.path / "out2"), (std::vector<std::string>{"Y.txt", "a"}));
  // Over the shards, q/a's table is written once, under q's path for it.
  std::string shards;
  for (const char* shard : {"1/2", "2/2"}) {
    shards += run(dir.path, {"-r", "./q/a/", "q", "--shard", shard}).out;
  }
  EXPECT_EQ(std::count(shards.begin(), shards.end(), 'X'), 1) << shards;
  EXPECT_NE(shards.find("q/a/X.txt: 5 lines"), std::string::npos) << shards;
  const RunResult list = run(dir.path, {"--list", "-r", "q/a", "q"});
  EXPECT_EQ(list.out.rfind("q:\n", 0), 0u) << list.out;
  EXPECT_EQ(list.out.find("q/a:"), list.out.rfind("q/a:")) << list.out;
}

// Usage errors of the new options: status 2, nothing read or written.
TEST(Tree, UsageErrorsWriteNothing) {
  ScratchDir dir;
  write_tree(dir.path / "root");
  const std::vector<std::string> before = list_dir(dir.path / "root" / "a");
  const std::vector<std::vector<std::string>> cases = {
      {"-r", "root", "--shard", "0/2"},
      {"-r", "root", "--shard", "3/2"},
      {"-r", "root", "--shard", "1/0"},
      {"-r", "root", "--shard", "1/18446744073709551616"},
      {"-r", "root", "--shard", "18446744073709551616/18446744073709551617"},
      {"--all", "-o"},
      {"-r", "root", "3"},
      {"-C", "root/a", "--all", "--shard", "1/2"},
      // An entry beyond the catalogue is found once INDEX is read: the
      // output directory (below -C's) is not made for it.
      {"-C", "root/a", "-o", "out", "99"},
      {"-C", "root/a", "-o", "out", "--html", "1", "99"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.back());
    const RunResult result = run(dir.path, args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("folva: ", 0), 0u) << result.err;
    EXPECT_EQ(list_dir(dir.path / "root" / "a"), before);
    EXPECT_EQ(list_dir(dir.path), std::vector<std::string>{"root"});
  }
}

#if defined(FOLVA_SLOW_LINK)
// On a terminal, a run that goes on for more than half a second shows a
// status line on standard error and erases it at the end; with standard
// error redirected, not one byte of it.
TEST(Tree, ProgressOnATerminalOnly) {
  ScratchDir dir;
  std::vector<std::string> names;
  for (int i = 1; i <= 30; ++i) names.push_back("E" + std::to_string(i));
  for (const char* catalogue : {"a", "b", "c", "d"})
    write_catalogue(dir.path / "root" / catalogue, names);
  const std::string expected_out = "4 catalogues, 120 converted, 0 failed\n";
  folva_test::RunOptions options;
  options.args = {"-q", "--tree", "root"};
  options.env = {{"LD_PRELOAD", FOLVA_SLOW_LINK}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  options.err = folva_test::Stream::kTerminal;
  options.terminal = folva_test::Terminal::kNotControlling;
  options.deadline = std::chrono::seconds(60);
  folva_test::RunningProgram program;
  ASSERT_TRUE(folva_test::start_program(dir.path, options, &program));
  ASSERT_EQ(fcntl(program.terminal, F_SETFL, fcntl(program.terminal, F_GETFL) | O_NONBLOCK), 0);
  std::string terminal;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(program.terminal, buffer, sizeof buffer);
    if (got > 0) {
      terminal.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (folva_test::program_ended(&program)) break;
    usleep(10000);
  }
  const RunResult result = folva_test::wait_program(&program);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, expected_out);
  // Drawn from the line's start, counting the tables of the totals, then
  // covered with spaces and left at the line's start.
  EXPECT_NE(terminal.find("\rfolva: "), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("/4 catalogues, "), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("/120 tables, "), std::string::npos) << terminal;
  const std::size_t last = terminal.rfind("\rfolva: ");
  ASSERT_NE(last, std::string::npos);
  const std::size_t erased = terminal.find('\r', last + 1);
  ASSERT_NE(erased, std::string::npos) << terminal;
  EXPECT_EQ(terminal.substr(erased).find_first_not_of("\r "), std::string::npos) << terminal;

  options.err = folva_test::Stream::kCaptured;
  options.terminal = folva_test::Terminal::kNone;
  std::vector<fs::path> tables;
  for (const auto& item : fs::recursive_directory_iterator(dir.path / "root")) {
    if (item.path().extension() == ".txt") tables.push_back(item.path());
  }
  for (const fs::path& table : tables) fs::remove(table);
  const RunResult redirected = folva_test::run_program(dir.path, options);
  EXPECT_EQ(redirected.status, 0);
  EXPECT_EQ(redirected.out, expected_out);
  EXPECT_EQ(redirected.err, "");
}
#endif

}  // namespace
