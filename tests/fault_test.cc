// Faults on purpose, through the built program: a text file that hits the
// file size limit, directories where files are expected, the largest
// catalogue the record count allows, and names that fill all eight bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace fs = std::filesystem;
using folva_test::ends_with;
using folva_test::index_bytes;
using folva_test::list_dir;
using folva_test::ramp;
using folva_test::read_file;
using folva_test::run_program;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
using folva_test::StoredEntry;
using folva_test::write_file;

namespace {

const char kFinished[] = " Converting Data ...\r\n... Finished.\r\n";

#ifndef _WIN32
// Runs the built program in `dir` with `input` on standard input and the
// size of every file it writes limited to `limit` bytes, SIGXFSZ at its
// default action, which would end the process: the program must set it
// aside, so that a write past the limit fails with EFBIG. Only the program
// gets the limit. Killed after 60 s.
folva_test::RunResult run_with_file_size_limit(const fs::path& dir, const std::string& input,
                                               std::uint64_t limit) {
  folva_test::RunOptions options;
  options.input = input;
  options.file_size_limit = limit;
  options.deadline = std::chrono::seconds(60);
  return folva_test::run_program(dir, options);
}

// The table is far larger than the limit (the first large write fails) or
// just larger (only the last write fails); either way the run fails, names
// the text file and leaves no partial table, and an older table stays.
TEST(Faults, TextFileHittingTheFileSizeLimit) {
  struct Case {
    std::uint32_t end;   // thousandths; start 10.000
    std::uint32_t step;  // thousandths
    std::uint64_t limit;
    bool older_table;  // AB12.txt there beforehand
  };
  const Case cases[] = {
      {1010000, 10, 64 * 1024, false},
      {16000, 10, 4096, false},
      {10640, 10, 512, false},
      {10000 + 20 * 200000, 20, 100 * 1024, true},
  };
  const std::string older = "an older table\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    ScratchDir dir;
    write_file(dir.path / "INDEX", index_bytes({{"AB12", 10000, c.end, c.step}}));
    write_file(dir.path / "AB12", sample_bytes(ramp((c.end - 10000) / c.step + 64)));
    if (c.older_table) write_file(dir.path / "AB12.txt", older);
    const auto result = run_with_file_size_limit(dir.path, "1\n", c.limit);
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_EQ(result.out, folva_test::one_entry_dialogue("AB12    ") + " Converting Data ...\r\n" +
                              "Error: Could not write the file 'AB12.txt'\r\n");
    if (c.older_table) {
      EXPECT_EQ(read_file(dir.path / "AB12.txt"), older);
      EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"AB12", "AB12.txt", "INDEX"}));
    } else {
      EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"AB12", "INDEX"}));
    }
  }
}

// A scan of two million lines, converted in threads over an older table: a
// table that hits the limit early or in its last byte fails like one
// written by a single thread and keeps the older table, and a limit of
// exactly its size (below the room reserved for it before the writing)
// lets it through whole. The same in the xy format, whose header the
// threads' chunks follow, with a limit below the header too.
TEST(Faults, LargeTablesInThreadsHittingTheFileSizeLimit) {
  struct Case {
    const char* format;
    std::vector<std::string> args;            // none: the dialogue, entry 1 typed
    const char* table;                        // the file written
    std::ptrdiff_t lines;                     // the table's, with a header's
    const char* older;                        // the older table put in its place
    std::vector<std::uint64_t> limits_below;  // besides 1 MiB and one byte short
  };
  const Case cases[] = {
      {"txt through the dialogue", {}, "BIG.txt", 2000000, "an older table\r\n", {}},
      {"xy", {"-f", "xy", "1"}, "BIG.xy", 2000009, "an older table\n", {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ScratchDir dir;
    write_file(dir.path / "INDEX", index_bytes({{"BIG", 10000, 2010000, 1}}));
    write_file(dir.path / "BIG", sample_bytes(ramp(2000064)));
    folva_test::RunOptions options;
    options.args = c.args;
    if (c.args.empty()) options.input = "1\n";
    options.deadline = std::chrono::seconds(60);
    const auto whole = folva_test::run_program(dir.path, options);
    ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
    const std::string table = read_file(dir.path / c.table);
    ASSERT_EQ(std::count(table.begin(), table.end(), '\n'), c.lines);
    const std::uint64_t size = table.size();
    std::vector<std::uint64_t> limits = c.limits_below;
    limits.insert(limits.end(), {std::uint64_t{1} << 20, size - 1, size});
    for (const std::uint64_t limit : limits) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      write_file(dir.path / c.table, c.older);
      options.file_size_limit = limit;
      const auto result = folva_test::run_program(dir.path, options);
      if (limit == size) {
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_TRUE(read_file(dir.path / c.table) == table);
        continue;
      }
      EXPECT_EQ(result.status, 1);
      const std::string error = std::string("Error: Could not write the file '") + c.table + "'";
      if (c.args.empty()) {
        // The dialogue reports on standard output, its lines ending CR LF.
        EXPECT_TRUE(ends_with(result.out, " Converting Data ...\r\n" + error + "\r\n"))
            << result.out;
      } else {
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, error + "\n");
      }
      EXPECT_EQ(read_file(dir.path / c.table), c.older);
      EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"BIG", c.table, "INDEX"}));
    }
  }
}

// A console log that cannot be written is a failure even when the table is
// complete: a script must not take the run for a success.
TEST(Faults, StandardOutputThatCannotBeWritten) {
  ScratchDir dir;
  write_file(dir.path / "INDEX", index_bytes({{"AB12", 10000, 10100, 20}}));
  write_file(dir.path / "AB12", sample_bytes(ramp(5)));
  folva_test::RunOptions options;
  options.input = "1\n";
  options.out = folva_test::Stream::kPath;
  options.out_path = "/dev/full";
  const int status = folva_test::run_program(dir.path, options).status;
  EXPECT_EQ(status, 1);
  EXPECT_EQ(read_file(dir.path / "AB12.txt").size(), 5u * 15u);
  // The command-line modes, whose reports are lost the same way.
  for (const char* args : {"--all", "1", "--list", "--help", "--version"}) {
    options.input = "";
    options.args = {args};
    const int mode_status = folva_test::run_program(dir.path, options).status;
    EXPECT_EQ(mode_status, 1) << args;
  }
}
#endif

TEST(Faults, DirectoriesInPlaceOfFiles) {
  {
    ScratchDir dir;
    fs::create_directory(dir.path / "INDEX");
    const auto result = run_program(dir.path, "1\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Error: Could not open the file 'INDEX'\r\n");
    EXPECT_EQ(list_dir(dir.path), std::vector<std::string>{"INDEX"});
  }
  {
    ScratchDir dir;
    write_file(dir.path / "INDEX", index_bytes({{"AB12", 10000, 10100, 20}}));
    fs::create_directory(dir.path / "AB12");
    const auto result = run_program(dir.path, "1\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, folva_test::one_entry_dialogue("AB12    ") +
                              "Error: Could not open the file 'AB12'\r\n");
    EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"AB12", "INDEX"}));
  }
}

// The record count's largest value, 65535: 65534 entries, the last chosen.
// The time is printed, not asserted.
TEST(Faults, LargestCatalogueWithTheLastEntryChosen) {
  ScratchDir dir;
  std::vector<StoredEntry> entries;
  for (unsigned k = 1; k < 65534; ++k) entries.push_back({"E" + std::to_string(k), 1000, 1100, 10});
  entries.push_back({"LAST", 10000, 10100, 20});
  write_file(dir.path / "INDEX", index_bytes(65535, entries));
  write_file(dir.path / "LAST", sample_bytes({0, 16, 255, 256, 65535}));

  const auto started = std::chrono::steady_clock::now();
  const auto result = run_program(dir.path, "65534\n");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::printf("65535 records, last entry: listed and converted in %.3f s\n", took.count());
  RecordProperty("seconds", std::to_string(took.count()));

  ASSERT_EQ(result.status, 0) << result.out.substr(result.out.size() > 300 ? result.out.size() - 300
                                                                           : 0);
  EXPECT_EQ(result.out.rfind("*** FOLVA.EXE ***\r\n\r\n Total Number of Identified Data : 65534\r\n"
                             " [ 1] E1       [ 2] E2      ",
                             0),
            0u);
  EXPECT_TRUE(ends_with(result.out,
                        " [65531] E65531   [65532] E65532   [65533] E65533   [65534] LAST    \r\n"
                        " Select No. of Data ( 1 - 65534) : " +
                            std::string(kFinished)));
  std::size_t lines = 0;
  for (char c : result.out) lines += c == '\n';
  EXPECT_EQ(lines, 3u + 65534u / 5 + 1 + 2);  // banner, blank, total; listing; two closing lines
  EXPECT_EQ(read_file(dir.path / "LAST.txt"),
            " 10.00\t     0\r\n 10.02\t     1\r\n 10.04\t   254\r\n 10.06\t   256\r\n "
            "10.08\t16776704\r\n");
}

// A name of eight characters fills the name field: the data file has all
// eight and the text file twelve.
TEST(Faults, NamesOfEightCharacters) {
  for (const std::string name : {"ABCDEFGH", "SCAN.DAT"}) {
    ScratchDir dir;
    write_file(dir.path / "INDEX", index_bytes({{name, 10000, 10060, 20}}));
    write_file(dir.path / name, sample_bytes({16, 32, 48}));
    const auto result = run_program(dir.path, "1\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, folva_test::one_entry_dialogue(name) + kFinished);
    std::vector<std::string> files = {"INDEX", name, name + ".txt"};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(list_dir(dir.path), files);
    EXPECT_EQ(read_file(dir.path / (name + ".txt")),
              " 10.00\t     1\r\n 10.02\t     4\r\n 10.04\t     9\r\n");
  }
}

}  // namespace
