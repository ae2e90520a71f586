// The command-line modes through the built program: converting given
// entries or every entry, usage errors, --help and --version, and results
// that cannot be written. Their output lines end as the platform's do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "tests/harness.h"
#include "tests/mode_output.h"

namespace fs = std::filesystem;
using folva_test::expect_stderr;
using folva_test::index_bytes;
using folva_test::kEol;
using folva_test::lines;
using folva_test::list_dir;
using folva_test::ramp;
using folva_test::read_file;
using folva_test::run_program;
using folva_test::run_with_args;
using folva_test::RunResult;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
using folva_test::usage_error;
using folva_test::write_file;

namespace {

// Four good entries of 5, 3, 2 and 1 lines.
void write_four(const fs::path& dir) {
  write_file(dir / "INDEX", index_bytes({{"A1", 1000, 1050, 10},
                                         {"B2", 2000, 2030, 10},
                                         {"C3", 0, 2000, 1000},
                                         {"D4", 5000, 5010, 10}}));
  write_file(dir / "A1", sample_bytes(ramp(5)));
  write_file(dir / "B2", sample_bytes(ramp(3)));
  write_file(dir / "C3", sample_bytes(ramp(2)));
  write_file(dir / "D4", sample_bytes(ramp(1)));
}

struct CommandCase {
  std::vector<std::string> args;
  int status;
  std::string out;                // with "\n" for the platform's line end
  std::string err;                // as written (use usage_error or lines)
  std::vector<std::string> made;  // the tables the run leaves
};

TEST(CommandLineRun, ConvertsTheNamedEntriesAndRefusesMistakesBeforeAnything) {
  const std::string all = "A1.txt: 5 lines\nB2.txt: 3 lines\nC3.txt: 2 lines\nD4.txt: 1 lines\n";
  const std::vector<std::string> tables = {"A1.txt", "B2.txt", "C3.txt", "D4.txt"};
  const CommandCase cases[] = {
      {{"1"}, 0, "A1.txt: 5 lines\n", "", {"A1.txt"}},
      {{"3", "1"},
       0,
       "C3.txt: 2 lines\nA1.txt: 5 lines\n2 converted, 0 failed\n",
       "",
       {"A1.txt", "C3.txt"}},
      {{"2-3", "3", "2", "1-1"},
       0,
       "B2.txt: 3 lines\nC3.txt: 2 lines\nA1.txt: 5 lines\n3 converted, 0 failed\n",
       "",
       {"A1.txt", "B2.txt", "C3.txt"}},
      {{"2", "2"}, 0, "B2.txt: 3 lines\n", "", {"B2.txt"}},
      {{"--", "02"}, 0, "B2.txt: 3 lines\n", "", {"B2.txt"}},
      {{"--all"}, 0, all + "4 converted, 0 failed\n", "", tables},
      {{"-a"}, 0, all + "4 converted, 0 failed\n", "", tables},
      {{"4"}, 0, "D4.txt: 1 lines\n", "", {"D4.txt"}},
      {{"-a", "2"}, 2, "", usage_error("'-a' takes no entries, but '2' was given"), {}},
      {{"5"}, 2, "", usage_error("'5' is beyond the catalogue, which lists 4 entries"), {}},
      {{"1", "2-5"},
       2,
       "",
       usage_error("'2-5' is beyond the catalogue, which lists 4 entries"),
       {}},
      {{"1-99999999999999999999"},
       2,
       "",
       usage_error("'1-99999999999999999999' is beyond the catalogue, which lists 4 entries"),
       {}},
      {{"1", "x"}, 2, "", usage_error("'x' is not an entry: give a number N or a range N-M"), {}},
      {{"0"}, 2, "", usage_error("'0' is not an entry: entries are numbered from 1"), {}},
      {{"3-2"}, 2, "", usage_error("'3-2' is not a range: 3 is above 2"), {}},
      {{"--bogus", "1"}, 2, "", usage_error("unknown option '--bogus'"), {}},
      {{"--", "-a"},
       2,
       "",
       usage_error("'-a' is not an entry: give a number N or a range N-M"),
       {}},
      {{"--list", "--all"}, 2, "", usage_error("'--list' and '--all' cannot be used together"), {}},
      {{"--"}, 2, "", usage_error("no entry given: name entries, or use '--all' or '--list'"), {}},
      {{"--help", "1"}, 2, "", usage_error("'--help' takes no entries, but '1' was given"), {}},
  };
  for (const CommandCase& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    SCOPED_TRACE("folva" + shown);
    ScratchDir dir;
    write_four(dir.path);
    const auto before = list_dir(dir.path);
    const RunResult result = run_with_args(dir.path, c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, lines(c.out));
    expect_stderr(result, c.err);
    std::vector<std::string> expected = before;
    expected.insert(expected.end(), c.made.begin(), c.made.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list_dir(dir.path), expected);
  }
}

// Mistakes in the arguments are found before INDEX is read; the numbers
// themselves need INDEX, whose failures keep their status 1.
TEST(CommandLineRun, WithoutACatalogue) {
  const CommandCase cases[] = {
      {{"1"}, 1, "", lines("Error: Could not open the file 'INDEX'\n"), {}},
      {{"--all"}, 1, "", lines("Error: Could not open the file 'INDEX'\n"), {}},
      {{"--list"}, 1, "", lines("Error: Could not open the file 'INDEX'\n"), {}},
      {{"99"}, 1, "", lines("Error: Could not open the file 'INDEX'\n"), {}},
      {{"x"}, 2, "", usage_error("'x' is not an entry: give a number N or a range N-M"), {}},
      {{"-a", "1"}, 2, "", usage_error("'-a' takes no entries, but '1' was given"), {}},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.args.front());
    ScratchDir dir;
    const RunResult result = run_with_args(dir.path, c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    expect_stderr(result, c.err);
    EXPECT_TRUE(list_dir(dir.path).empty());
  }
  // A catalogue without entries: nothing to convert is a failure, as in
  // the dialogue, while its listing is just the header.
  ScratchDir dir;
  write_file(dir.path / "INDEX", index_bytes(1, {}));
  for (const char* args : {"--all", "1"}) {
    const RunResult result = run_with_args(dir.path, {args});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    expect_stderr(result, lines("Error: The file 'INDEX' lists no entries\n"));
  }
  const RunResult listed = run_with_args(dir.path, {"--list"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out,
            lines("  No  Name            Start          End       Step      Lines  Data\n"));
}

// Good entries among failing ones: each good table is the dialogue's, byte
// for byte; each failure is reported as the dialogue reports it and the
// run goes on.
TEST(CommandLineRun, AllConvertsTheGoodEntriesPastTheFailingOnes) {
  const auto make = [](const fs::path& dir) {
    write_file(dir / "INDEX", index_bytes({{"GOOD1", 10000, 12000, 20},
                                           {"GONE", 10000, 12000, 20},
                                           {"SHORT", 10000, 12000, 20},
                                           {"GOOD2", 5000, 5500, 5},
                                           {"FLAT", 1000, 2000, 0}}));
    write_file(dir / "GOOD1", sample_bytes(ramp(100)));
    write_file(dir / "SHORT", sample_bytes(ramp(99)));
    write_file(dir / "GOOD2", sample_bytes(ramp(130)));
    write_file(dir / "FLAT", sample_bytes(ramp(10)));
  };
  ScratchDir batch;
  make(batch.path);
  const RunResult result = run_with_args(batch.path, {"--all"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            lines("GOOD1.txt: 100 lines\nGOOD2.txt: 100 lines\n2 converted, 3 failed\n"));
  expect_stderr(result,
                lines("Error: Could not open the file 'GONE'\n"
                      "Error: The file 'SHORT' holds 99 samples, fewer than the 100 needed\n"
                      "Error: The entry for the file 'FLAT' has a step of 0 and never ends\n"
                      // GOOD2's step of 0.005, once at the end of the run.
                      "Warning: 1 classic table repeats abscissas (a step below 0.01); "
                      "--format xy keeps it exact\n"));
  EXPECT_EQ(list_dir(batch.path), (std::vector<std::string>{"FLAT", "GOOD1", "GOOD1.txt", "GOOD2",
                                                            "GOOD2.txt", "INDEX", "SHORT"}));
  for (const char* number_and_name : {"1GOOD1", "4GOOD2"}) {
    ScratchDir dialogue;
    make(dialogue.path);
    const std::string name = number_and_name + 1;
    ASSERT_EQ(run_program(dialogue.path, std::string(1, number_and_name[0]) + "\n").status, 0);
    const std::string table = read_file(dialogue.path / (name + ".txt"));
    EXPECT_FALSE(table.empty());
    EXPECT_TRUE(read_file(batch.path / (name + ".txt")) == table) << name;
  }
}

// Many entries are converted several at a time, a long one among them in
// threads of its own: the lines and the messages still come in the order
// of the entries, and every table is the one a run of that entry alone
// writes, the first time and again over the older tables.
TEST(CommandLineRun, ManyEntriesKeepTheirOrder) {
  constexpr int kEntries = 60;
  constexpr int kLong = 30;  // 600000 lines
  std::vector<folva_test::StoredEntry> entries;
  std::string out;
  std::string err;
  for (int k = 1; k <= kEntries; ++k) {
    const std::string name = "E" + std::to_string(k);
    const std::uint32_t lines = k == kLong ? 600000 : 50u + 7u * static_cast<std::uint32_t>(k);
    entries.push_back({name, 10000, 10000 + lines * 10, 10});
    if (k % 11 == 0) {
      err += "Error: Could not open the file '" + name + "'\n";
    } else {
      out += name + ".txt: " + std::to_string(lines) + " lines\n";
    }
  }
  const auto make = [&](const fs::path& dir) {
    write_file(dir / "INDEX", index_bytes(entries));
    for (int k = 1; k <= kEntries; ++k) {
      if (k % 11 == 0) continue;
      const std::size_t lines = k == kLong ? 600000 : 50u + 7u * static_cast<std::size_t>(k);
      write_file(dir / ("E" + std::to_string(k)), sample_bytes(ramp(lines + 3)));
    }
  };
  ScratchDir batch;
  ScratchDir alone;
  make(batch.path);
  make(alone.path);
  for (int k = 1; k <= kEntries; ++k) {
    if (k % 11 == 0) continue;
    ASSERT_EQ(run_with_args(alone.path, {std::to_string(k)}).status, 0);
  }
  for (int round = 0; round < 2; ++round) {
    const RunResult result = run_with_args(batch.path, {"--all"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, lines(out + "55 converted, 5 failed\n"));
    expect_stderr(result, lines(err));
    ASSERT_EQ(list_dir(batch.path), list_dir(alone.path));
    for (int k = 1; k <= kEntries; ++k) {
      const std::string table = "E" + std::to_string(k) + ".txt";
      if (k % 11 == 0) continue;
      EXPECT_TRUE(read_file(batch.path / table) == read_file(alone.path / table)) << table;
    }
  }
}

// Entries that share a table (one scan listed with several ranges): the
// first entry's table is written and kept, each later one refused with
// the entry that wrote it, however many threads share the run; --name
// gives each entry a table of its own, and the catalogue converts whole.
TEST(CommandLineRun, EntriesSharingATableKeepTheFirstOrTakeNames) {
  constexpr std::uint32_t kEntries = 24;
  std::vector<folva_test::StoredEntry> entries;
  std::string refused;
  std::string named;
  for (std::uint32_t k = 1; k <= kEntries; ++k) {
    const std::uint32_t lines = 500 + k;
    entries.push_back({"Q", 10000, 10000 + lines * 10, 10});
    if (k > 1) {
      refused += "Error: Q.txt was written for entry 1 in this run, not written for entry " +
                 std::to_string(k) + " (see --name)\n";
    }
    named += "Q-" + std::to_string(k) + ".txt: " + std::to_string(lines) + " lines\n";
  }
  ScratchDir batch;
  ScratchDir first;
  for (const fs::path& dir : {batch.path, first.path}) {
    write_file(dir / "INDEX", index_bytes(entries));
    write_file(dir / "Q", sample_bytes(ramp(500 + kEntries)));
  }
  ASSERT_EQ(run_with_args(first.path, {"1"}).status, 0);
  const std::string expected = read_file(first.path / "Q.txt");
  for (int round = 0; round < 5; ++round) {
    const RunResult result = run_with_args(batch.path, {"--all"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, lines("Q.txt: 501 lines\n1 converted, 23 failed\n"));
    expect_stderr(result, lines(refused));
    ASSERT_TRUE(read_file(batch.path / "Q.txt") == expected) << "round " << round;
  }
  const RunResult each = run_with_args(batch.path, {"--all", "--name", "{name}-{entry}"});
  EXPECT_EQ(each.status, 0) << each.err;
  EXPECT_EQ(each.out, lines(named + "24 converted, 0 failed\n"));
  EXPECT_TRUE(read_file(batch.path / "Q-1.txt") == expected);
  // Two formats of one entry are two files; an entry named twice is one.
  const RunResult twice = run_with_args(batch.path, {"-f", "xy,csv", "2", "2"});
  EXPECT_EQ(twice.status, 0) << twice.err;
  EXPECT_EQ(twice.out, lines("Q.xy: 502 lines\nQ.csv: 502 lines\n"));
  for (const char* bad : {"", "a/{name}", "{name}/x"}) {
    const RunResult usage = run_with_args(batch.path, {"--all", "--name", bad});
    EXPECT_EQ(usage.status, 2) << bad;
  }
}

// The bundled sample: six tables, each the dialogue's, and the missing one.
TEST(CommandLineRun, AllOnTheSample) {
  ScratchDir batch;
  fs::copy(FOLVA_SAMPLE_DIR, batch.path, fs::copy_options::recursive);
  const RunResult result = run_with_args(batch.path, {"--all"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, lines("QUARTZ.txt: 4250 lines\nCALCITE.txt: 4500 lines\n"
                              "SI640.txt: 2000 lines\nRUTILE.txt: 6000 lines\n"
                              "EDGE1K.txt: 2000 lines\nANATASE1.txt: 2000 lines\n"
                              "6 converted, 1 failed\n"));
  expect_stderr(result, lines("Error: Could not open the file 'LOST01'\n"));
  ScratchDir dialogue;
  fs::copy(FOLVA_SAMPLE_DIR, dialogue.path, fs::copy_options::recursive);
  for (int number = 1; number <= 6; ++number) {
    ASSERT_EQ(run_program(dialogue.path, std::to_string(number) + "\n").status, 0);
  }
  const auto names = list_dir(dialogue.path);
  ASSERT_EQ(list_dir(batch.path), names);
  for (const std::string& name : names) {
    EXPECT_TRUE(read_file(batch.path / name) == read_file(dialogue.path / name)) << name;
  }
}

TEST(CommandLineRun, HelpAndVersion) {
  ScratchDir dir;
  for (const char* help : {"--help", "-h"}) {
    const RunResult result = run_with_args(dir.path, {help});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("Usage: folva ", 0), 0u) << result.out;
    // Every option with its short form, in the usual form, then where the
    // manual and the bug reports are.
    for (const char* option :
         {"  -a, --all ", "  -l, --list ", "      --html ", "  -r, --tree ", "      --shard=K/N ",
          "  -C, --directory=DIR ", "  -o, --output-dir=DIR ", "  -q, --quiet ", "  -h, --help ",
          "  -V, --version ", "ENTRY", "\nFull documentation: man folva"}) {
      EXPECT_NE(result.out.find(folva_test::with_line_end(option, kEol)), std::string::npos)
          << option;
    }
    EXPECT_NE(result.out.find(kEol + "Report bugs to: "), std::string::npos);
#ifndef _WIN32
    EXPECT_EQ(result.out.find('\r'), std::string::npos);
#endif
    expect_stderr(result, "");
  }
  for (const char* version : {"--version", "-V"}) {
    const RunResult result = run_with_args(dir.path, {version});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("folva " FOLVA_VERSION + kEol + "Copyright (C) 2026 ", 0), 0u)
        << result.out;
    EXPECT_NE(result.out.find("Licence: MIT"), std::string::npos);
    expect_stderr(result, "");
  }
  EXPECT_TRUE(list_dir(dir.path).empty());
}

// --nexus and its line in --help, which says when this build has no
// NeXus output; then --nexus is a usage error before anything is read,
// with -C, entries or --tree.
TEST(CommandLineRun, NexusWhereTheBuildHasIt) {
  ScratchDir dir;
  const RunResult help = run_with_args(dir.path, {"--help"});
#ifdef FOLVA_HAVE_HDF5
  EXPECT_NE(help.out.find("      --nexus            write the catalogue as the NeXus (HDF5) file"),
            std::string::npos)
      << help.out;
#else
  EXPECT_NE(help.out.find("INDEX.nxs (not in this build: no HDF5)"), std::string::npos) << help.out;
  const std::vector<std::vector<std::string> > lines_given = {
      {"--nexus"}, {"--nexus", "1-3"}, {"-C", "missing", "--nexus"}, {"--nexus", "--tree", "."}};
  for (const std::vector<std::string>& args : lines_given) {
    SCOPED_TRACE(args.back());
    const RunResult result = run_with_args(dir.path, args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    expect_stderr(result, usage_error("this build has no NeXus output (built without HDF5)"));
  }
#endif
  EXPECT_TRUE(list_dir(dir.path).empty());
}

#ifdef __linux__
// Results that cannot be written (standard output on a full device) fail
// the run, with a message on standard error; the tables it wrote stay.
TEST(CommandLineRun, UnwritableStandardOutputFailsTheRun) {
  struct Case {
    std::string args;
    std::vector<std::string> made;
  };
  const std::vector<std::string> everything = {"A1",     "A1.txt", "B2",     "B2.txt", "C3",
                                               "C3.txt", "D4",     "D4.txt", "INDEX"};
  const Case cases[] = {
      {"--list", {"A1", "B2", "C3", "D4", "INDEX"}},
      {"--help", {"A1", "B2", "C3", "D4", "INDEX"}},
      {"--version", {"A1", "B2", "C3", "D4", "INDEX"}},
      {"2", {"A1", "B2", "B2.txt", "C3", "D4", "INDEX"}},
      {"--all", everything},
      {"--html", {"A1", "B2", "C3", "D4", "INDEX", "INDEX.html"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ScratchDir dir;
    write_four(dir.path);
    folva_test::RunOptions options;
    options.args = {c.args};
    options.out = folva_test::Stream::kPath;
    options.out_path = "/dev/full";
    const RunResult result = folva_test::run_program(dir.path, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: Could not write the standard output\n");
    EXPECT_EQ(list_dir(dir.path), c.made);
  }
}
#endif

}  // namespace
