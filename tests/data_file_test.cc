// An entry's data file of every kind, as each mode meets it: the word of
// the listing, the page's state and reason, and the conversion's sentence,
// with the system's reason where the catalogue's directory is named (-C).
// The modes share one check of the data file, so that they agree.
#include "convert/data_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "convert/entry_check.h"
#include "platform/platform.h"
#include "tests/harness.h"
#include "tests/mode_output.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The one opening: its state, the system's code, the size, and the file
// left open at its start for the reader, on every system.
TEST(DataFile, OpenedOnceWithItsStateCodeAndSize) {
  folva_test::ScratchDir dir;
  folva_test::write_file(dir.path / "DATA", "abcdef");
  fs::create_directory(dir.path / "ADIR");
  const std::string directory = dir.path.string();

  folva::DataFile data = folva::open_data_file(directory, "DATA");
  EXPECT_EQ(data.state, folva::DataState::kOk);
  EXPECT_EQ(data.error_code, 0);
  EXPECT_EQ(data.size, 6u);
  ASSERT_NE(data.data.file, nullptr);
  const folva::DataFile moved = std::move(data);
  EXPECT_EQ(data.data.file, nullptr);
  EXPECT_EQ(std::fgetc(moved.data.file), 'a');

  const struct {
    const char* name;
    folva::DataState state;
  } refused[] = {
      {"GONE", folva::DataState::kMissing},
      {"", folva::DataState::kMissing},  // no file, not the directory
      {"ADIR", folva::DataState::kUnreadable},
      {"ADIR/DATA", folva::DataState::kNotFileName},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const folva::DataFile file = folva::open_data_file(directory, c.name);
    EXPECT_EQ(file.state, c.state);
    EXPECT_EQ(file.data.file, nullptr);
    EXPECT_EQ(file.size, 0u);
    switch (c.state) {
      case folva::DataState::kMissing:
        EXPECT_TRUE(folva::is_missing_file(file.error_code)) << file.error_code;
        break;
      case folva::DataState::kUnreadable:
        EXPECT_EQ(file.error_code, folva::kNotRegularFile);
        break;
      default:
        EXPECT_EQ(file.error_code, 0);  // nothing was opened
    }
  }
}

// The range counted as the classic table's lines or as the exact points:
// over 20 million steps of 0.003 the classic sum drifts one line past the
// exact count, and a reader of the exact abscissas (the NeXus file, the
// Python module) must have the exact one.
TEST(DataFile, RangeCountedAsLinesOrAsExactPoints) {
  folva_test::ScratchDir dir;
  folva_test::write_file(dir.path / "INDEX", folva_test::index_bytes({{"LONG", 0, 60000000, 3}}));
  // Room for either count; a file with holes, so nothing is written.
  folva_test::write_file(dir.path / "LONG", "");
  fs::resize_file(dir.path / "LONG", 2 * 20000001ull);
  folva::Catalogue catalogue;
  ASSERT_TRUE(folva::read_catalogue_in(dir.path.string(), &catalogue).ok());
  const folva::IndexRecord& record = catalogue.records.front();
  const folva::EntryInfo lines = folva::inspect_entry_in(dir.path.string(), record);
  const folva::EntryInfo points =
      folva::inspect_entry_in(dir.path.string(), record, nullptr, folva::RangeCount::kExactPoints);
  EXPECT_EQ(lines.state, folva::DataState::kOk);
  EXPECT_EQ(points.state, folva::DataState::kOk);
  EXPECT_EQ(lines.points, 20000001u);
  EXPECT_EQ(points.points, 20000000u);
}

}  // namespace

#ifndef _WIN32

using folva_test::index_bytes;
using folva_test::lines;
using folva_test::ramp;
using folva_test::read_file;
using folva_test::run_program;
using folva_test::RunOptions;
using folva_test::RunResult;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
using folva_test::StoredEntry;
using folva_test::write_file;

namespace {

// The HTML text of a sentence, as the page escapes it.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\'') {
      out += "&#39;";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// What each case's data file is.
enum class Made { kNothing, kSamples, kFewSamples, kDirectory, kFifo, kLocked, kLoop, kDangling };

void make_data_file(const fs::path& path, Made made) {
  switch (made) {
    case Made::kNothing:
      break;
    case Made::kSamples:
    case Made::kLocked:
      write_file(path, sample_bytes(ramp(100)));
      if (made == Made::kLocked) {
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
      }
      break;
    case Made::kFewSamples:
      write_file(path, sample_bytes(ramp(10)));
      break;
    case Made::kDirectory:
      fs::create_directory(path);
      break;
    case Made::kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
      break;
    case Made::kLoop:
      fs::create_symlink(path.filename(), path);
      break;
    case Made::kDangling:
      fs::create_symlink("NOWHERE", path);
      break;
  }
}

struct DataFileCase {
  const char* name;  // the data name of an entry from 0 to 1 (100 lines with a step)
  std::uint32_t step;
  Made made;
  const char* word;              // the listing's and the page's
  const char* page_sentence;     // the page's reason (nullptr for ok)
  const char* convert_sentence;  // what converting it says (nullptr for ok)
  const char* reason;            // the system's, after the sentence with -C
};

TEST(DataFile, EveryModeSaysTheSameOfEachKindOfFile) {
  const char* const gone = "Could not open the file 'GONE'";
  const char* const dir_open = "Could not open the file 'ADIR'";
  const char* const fifo_open = "Could not open the file 'FIFO'";
  const char* const locked_open = "Could not open the file 'LOCKED'";
  const char* const loop_open = "Could not open the file 'LOOP'";
  const char* const dangling_open = "Could not open the file 'DANGLE'";
  const char* const short_file = "The file 'SHORT' holds 10 samples, fewer than the 100 needed";
  const char* const flat = "The entry for the file 'FLAT' has a step of 0 and never ends";
  const char* const flat_gone = "Could not open the file 'FLATGONE'";
  const char* const not_name = "The data name 'a/b' is not a file name in this directory";
  const char* const empty = "Could not open the file ''";
  const char* const m_txt = "Could not open the file 'M.txt'";
  const char* const absent = "No such file or directory";
  const char* const not_regular = "Not a regular file";
  const DataFileCase cases[] = {
      {"OK", 10, Made::kSamples, "ok", nullptr, nullptr, nullptr},
      {"GONE", 10, Made::kNothing, "missing", gone, gone, absent},
      {"ADIR", 10, Made::kDirectory, "unreadable", dir_open, dir_open, not_regular},
      {"FIFO", 10, Made::kFifo, "unreadable", fifo_open, fifo_open, not_regular},
      {"LOCKED", 10, Made::kLocked, "unreadable", locked_open, locked_open, "Permission denied"},
      {"LOOP", 10, Made::kLoop, "unreadable", loop_open, loop_open,
       "Too many levels of symbolic links"},
      {"DANGLE", 10, Made::kDangling, "missing", dangling_open, dangling_open, absent},
      {"SHORT", 10, Made::kFewSamples, "too short", short_file, short_file, nullptr},
      {"FLAT", 0, Made::kFewSamples, "step 0", flat, flat, nullptr},
      // The file is looked at before the step.
      {"FLATGONE", 0, Made::kNothing, "missing", flat_gone, flat_gone, absent},
      {"a/b", 10, Made::kNothing, "not a file name", not_name, not_name, nullptr},
      // An empty data name is no file, not the catalogue's directory.
      {"", 10, Made::kNothing, "missing", empty, empty, absent},
      // The table's name is refused before the data file is looked at.
      {"M", 10, Made::kNothing, "missing", "Could not open the file 'M'",
       "The file 'M.txt' is listed in 'INDEX' and is not overwritten", nullptr},
      {"M.txt", 10, Made::kNothing, "missing", m_txt, m_txt, absent},
  };
  ScratchDir scratch;
  const fs::path dir = scratch.path / "cat";
  fs::create_directory(dir);
  std::vector<StoredEntry> entries;
  for (const DataFileCase& c : cases) {
    entries.push_back({c.name, 0, 1000, c.step});
    if (c.made != Made::kNothing) make_data_file(dir / c.name, c.made);
  }
  write_file(dir / "INDEX", index_bytes(entries));
  // Root reads any file: the program runs as nobody, in directories it may
  // write.
  ASSERT_EQ(chmod(scratch.path.c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  const auto run = [&](const fs::path& where, std::vector<std::string> args) {
    RunOptions options;
    options.args = std::move(args);
    options.as_nobody = geteuid() == 0;
    return run_program(where, options);
  };

  const RunResult listed = run(scratch.path, {"-C", "cat", "--list"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const RunResult placed = run(scratch.path, {"-C", "cat", "-a", "-q"});
  EXPECT_EQ(placed.status, 1);
  const RunResult here = run(dir, {"-a", "-q"});
  EXPECT_EQ(here.status, 1);
  const RunResult paged = run(scratch.path, {"-C", "cat", "--html"});
  ASSERT_EQ(paged.status, 0) << paged.err;
  const std::string html = read_file(dir / "INDEX.html");

  std::string placed_err;
  std::string here_err;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const DataFileCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string number = std::to_string(i + 1);
    const std::size_t row = listed.out.find("\n" + std::string(4 - number.size(), ' ') + number);
    ASSERT_NE(row, std::string::npos);
    const std::string row_text = listed.out.substr(row + 1, listed.out.find('\n', row + 1) - row);
    EXPECT_TRUE(folva_test::ends_with(row_text, std::string("  ") + c.word + "\n")) << row_text;

    const std::size_t section = html.find("<section class=\"entry\" id=\"entry-" + number + "\"");
    ASSERT_NE(section, std::string::npos);
    const std::string section_text =
        html.substr(section, html.find("</section>", section) - section);
    const bool ok = c.page_sentence == nullptr;
    EXPECT_NE(section_text.find(ok ? "<td>ok</td>" : std::string(">") + c.word + "</td>"),
              std::string::npos)
        << section_text;
    if (!ok) {
      EXPECT_NE(
          section_text.find("<p class=\"problem\">Error: " + escaped(c.page_sentence) + "</p>"),
          std::string::npos)
          << section_text;
    }
    if (c.convert_sentence != nullptr) {
      placed_err += std::string("Error: cat: ") + c.convert_sentence +
                    (c.reason != nullptr ? std::string(": ") + c.reason : "") + "\n";
      here_err += std::string("Error: ") + c.convert_sentence + "\n";
    }
  }
  EXPECT_EQ(placed.err, placed_err);
  EXPECT_EQ(here.err, here_err);
  EXPECT_EQ(placed.out, lines("1 converted, 13 failed\n"));
}

}  // namespace

#endif
