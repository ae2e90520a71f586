// Runs the Windows executable (under Wine) and this build's folva on the
// same cases, each in its own copy of the same directory, and requires the
// same exit status, the same standard output and the same files, byte for
// byte. Standard error is left out: Wine writes its own notices there.
#include <gtest/gtest.h>

#include "tests/harness.h"

namespace fs = std::filesystem;
using folva_test::index_bytes;
using folva_test::list_dir;
using folva_test::read_file;
using folva_test::run_program;
using folva_test::run_with_args;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
using folva_test::write_file;

namespace {

struct Case {
  std::string what;
  void (*make)(const fs::path& dir);
  std::string input;
};

// Bytes as a C string literal would spell them, so that CR, LF and TAB show.
std::string escaped(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    } else {
      shown += c;
    }
  }
  return shown;
}

// Where two byte strings part, with a few bytes of each from there on:
// tables run to thousands of lines, too many to print whole.
std::string first_difference(const std::string& on_windows, const std::string& on_linux) {
  std::size_t at = 0;
  while (at < on_windows.size() && at < on_linux.size() && on_windows[at] == on_linux[at]) ++at;
  return "sizes " + std::to_string(on_windows.size()) + " (Windows) and " +
         std::to_string(on_linux.size()) + " (Linux), first difference at byte " +
         std::to_string(at) + ": Windows \"" + escaped(on_windows.substr(at, 24)) + "\", Linux \"" +
         escaped(on_linux.substr(at, 24)) + "\"";
}

// The two directories hold the same names, and their files the same bytes.
void expect_same_files(const ScratchDir& linux_dir, const ScratchDir& windows_dir) {
  const auto names = list_dir(linux_dir.path);
  ASSERT_EQ(list_dir(windows_dir.path), names);
  for (const std::string& name : names) {
    if (fs::is_regular_file(linux_dir.path / name)) {
      const std::string windows_bytes = read_file(windows_dir.path / name);
      const std::string linux_bytes = read_file(linux_dir.path / name);
      EXPECT_TRUE(windows_bytes == linux_bytes)
          << name << ": " << first_difference(windows_bytes, linux_bytes);
    } else {
      EXPECT_EQ(fs::is_directory(windows_dir.path / name), fs::is_directory(linux_dir.path / name))
          << name;
    }
  }
}

void expect_same_run(const Case& c) {
  SCOPED_TRACE(c.what);
  ScratchDir linux_dir;
  ScratchDir windows_dir;
  c.make(linux_dir.path);
  c.make(windows_dir.path);
  const auto linux_run = run_program(linux_dir.path, c.input);
  const auto windows_run = run_program(windows_dir.path, c.input, FOLVA_WINDOWS_RUNNER);
  ASSERT_FALSE(linux_run.out.empty());
  EXPECT_EQ(windows_run.status, linux_run.status) << windows_run.err;
  EXPECT_EQ(windows_run.out, linux_run.out);
  expect_same_files(linux_dir, windows_dir);
}

// The command-line modes end their lines as the platform does: the
// Windows build's CR LF where the Linux build writes LF.
std::string with_crlf(const std::string& text) { return folva_test::with_line_end(text, "\r\n"); }

struct CommandCase {
  std::string what;
  void (*make)(const fs::path& dir);
  std::vector<std::string> args;
};

void expect_same_command(const CommandCase& c) {
  SCOPED_TRACE(c.what);
  ScratchDir linux_dir;
  ScratchDir windows_dir;
  c.make(linux_dir.path);
  c.make(windows_dir.path);
  const auto linux_run = run_with_args(linux_dir.path, c.args);
  const auto windows_run = run_with_args(windows_dir.path, c.args, "", FOLVA_WINDOWS_RUNNER);
  ASSERT_FALSE(linux_run.out.empty() && linux_run.err.empty());
  EXPECT_EQ(windows_run.status, linux_run.status) << windows_run.err;
  EXPECT_EQ(windows_run.out, with_crlf(linux_run.out));
  // Wine may add notices of its own.
  EXPECT_NE(windows_run.err.find(with_crlf(linux_run.err)), std::string::npos) << windows_run.err;
  expect_same_files(linux_dir, windows_dir);
}

void copy_sample(const fs::path& dir) {
  fs::copy(FOLVA_SAMPLE_DIR, dir, fs::copy_options::recursive);
}

// Every entry of the bundled sample, the missing data file among them, and
// a dialogue that asks again before it gets a number in range.
TEST(WindowsComparison, SampleEntries) {
  const std::string index = read_file(fs::path(FOLVA_SAMPLE_DIR) / "INDEX");
  ASSERT_GE(index.size(), 2u);
  const int entries =
      static_cast<unsigned char>(index[0]) + 256 * static_cast<unsigned char>(index[1]) - 1;
  ASSERT_GT(entries, 0);
  for (int number = 1; number <= entries; ++number) {
    expect_same_run(
        {"sample entry " + std::to_string(number), copy_sample, std::to_string(number) + "\n"});
  }
  expect_same_run(
      {"sample, asked again", copy_sample, "0\nabc\n" + std::to_string(entries + 1) + "\n2\n"});
  expect_same_run({"sample, lines ending in CR LF", copy_sample, "0\r\nabc\r\n\r\n 3 \r\n"});
}

void write_one_entry(const fs::path& dir, std::uint32_t start, std::uint32_t end,
                     std::uint32_t step) {
  write_file(dir / "INDEX", index_bytes({{"AB12", start, end, step}}));
}

void write_short_range(const fs::path& dir) {
  write_one_entry(dir, 10000, 10100, 20);
  write_file(dir / "AB12", sample_bytes({0, 16, 255, 256, 65535, 7, 7}));
}

TEST(WindowsComparison, Fixtures) {
  const Case cases[] = {
      {"a short range", write_short_range, "1\n"},
      {"an empty range replaces an older table",
       [](const fs::path& dir) {
         write_one_entry(dir, 5000, 5000, 10);
         write_file(dir / "AB12", "");
         write_file(dir / "AB12.txt", "an older table\r\n");
       },
       "1\n"},
      {"no INDEX", [](const fs::path&) {}, "1\n"},
      {"no data file", [](const fs::path& dir) { write_one_entry(dir, 1000, 1010, 1); }, "1\n"},
      {"the data file is a directory",
       [](const fs::path& dir) {
         write_one_entry(dir, 1000, 1010, 1);
         fs::create_directory(dir / "AB12");
       },
       "1\n"},
      {"the text file's name is a directory",
       [](const fs::path& dir) {
         write_short_range(dir);
         fs::create_directory(dir / "AB12.txt");
       },
       "1\n"},
      {"a data name with a directory",
       [](const fs::path& dir) {
         write_file(dir / "INDEX", index_bytes({{"sub/AB12", 1000, 1010, 1}}));
         fs::create_directory(dir / "sub");
         write_file(dir / "sub" / "AB12", sample_bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
       },
       "1\n"},
      {"a data file too short for the range",
       [](const fs::path& dir) {
         write_one_entry(dir, 1000, 2000, 10);
         write_file(dir / "AB12", sample_bytes(std::vector<std::uint16_t>(99, 300)));
         write_file(dir / "AB12.txt", "an older table\r\n");
       },
       "1\n"},
      {"a step of 0",
       [](const fs::path& dir) {
         write_one_entry(dir, 1000, 2000, 0);
         write_file(dir / "AB12", sample_bytes(std::vector<std::uint16_t>(100, 300)));
       },
       "1\n"},
      {"input ends before a number", write_short_range, "0\n"},
  };
  for (const Case& c : cases) expect_same_run(c);
}

// The command-line modes on the sample and on fixtures: the same tables,
// and the same output and messages up to the line ends.
TEST(WindowsComparison, CommandLines) {
  const CommandCase cases[] = {
      {"--all on the sample", copy_sample, {"--all"}},
      // The tables for other programs end their lines with LF on both.
      {"every format of the sample", copy_sample, {"-f", "classic,xy,xye,csv", "--all"}},
      {"--list on the sample", copy_sample, {"--list"}},
      {"entries in an order", copy_sample, {"5", "1-2", "2"}},
      {"an entry beyond the catalogue", copy_sample, {"2-5", "9"}},
      {"a malformed entry", copy_sample, {"2", "x"}},
      {"--all without INDEX", [](const fs::path&) {}, {"--all"}},
      {"--list of a data file too short",
       [](const fs::path& dir) {
         write_one_entry(dir, 1000, 2000, 10);
         write_file(dir / "AB12", sample_bytes(std::vector<std::uint16_t>(99, 300)));
       },
       {"-l"}},
      {"--version", [](const fs::path&) {}, {"--version"}},
  };
  for (const CommandCase& c : cases) expect_same_command(c);
}

}  // namespace
