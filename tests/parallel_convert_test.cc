// The conversion in threads against the one in a single thread: the same
// bytes at chunk boundaries and binade boundaries, in every format, with
// small chunks so that a short range crosses many of them, and the same
// failures.
#include "convert/parallel_convert.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "catalogue/index_format.h"
#include "convert/abscissa.h"
#include "convert/convert_entry.h"
#include "convert/convert_scan.h"
#include "convert/line_format.h"
#include "convert/samples.h"
#include "platform/platform.h"
#include "tests/harness.h"

namespace fs = std::filesystem;
using folva::Failure;
using folva::FailureKind;
using folva::ParallelPlan;
using folva::TableFormat;
using folva_test::ScratchDir;

namespace {

constexpr TableFormat kClassic = TableFormat::kClassic;

struct Range {
  std::uint32_t start, end, step;  // thousandths, as stored
};

folva::IndexEntry entry_of(const Range& range) {
  folva::IndexRecord record;
  std::memcpy(record.bytes,
              folva_test::entry_record({"SCAN", range.start, range.end, range.step}).data(),
              sizeof record.bytes);
  return folva::decode_entry(record);
}

// The abscissa after n additions made one by one.
double added(double x, double step, std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) x += step;
  return x;
}

// Every n, the jump lands on the double that n single additions give, and
// the limit stops it where the additions cross it.
TEST(AdvanceAbscissa, EqualsTheAdditionsOneByOne) {
  struct Case {
    double x, step;
  };
  const Case cases[] = {
      {1023.5, 0.001},    {2047.9, 0.001},  {1048575.5, 0.001},
      {0.0, 0.001},       {100.0, 2.003},  // exactly half a unit in [128, 256)
      {0.0078, 0.001},                     // half a unit in [2^-7, 2^-6)
      {4294960.0, 0.007}, {3.0, 1.0 / 3.0},
  };
  for (const Case& c : cases) {
    for (std::uint64_t n : {0ull, 1ull, 5ull, 63ull, 64ull, 1000ull, 4097ull, 600000ull}) {
      double x = c.x;
      EXPECT_EQ(folva::advance_abscissa(&x, c.step, std::numeric_limits<double>::infinity(), n), n);
      EXPECT_EQ(x, added(c.x, c.step, n)) << c.x << " + " << n << " * " << c.step;
      // With the limit at the sum after n additions, exactly n are made.
      double limited = c.x;
      EXPECT_EQ(folva::advance_abscissa(&limited, c.step, added(c.x, c.step, n), 1ull << 40), n);
    }
  }
}

// A layout of `format` with a header of its own, so that the chunks stand
// after it.
folva::TableLayout layout_of(TableFormat format) {
  folva::TableLayout layout;
  layout.format = format;
  if (format != TableFormat::kClassic) layout.header = "# a header\n";
  return layout;
}

// Converts `range` with `convert` in `format`, reading `samples`, and
// returns the table (or the failure's sentence, when it fails).
template <typename Convert>
std::string convert_into(const fs::path& dir, const Range& range, std::uint64_t samples,
                         Convert convert, TableFormat format = TableFormat::kClassic) {
  const folva::IndexEntry entry = entry_of(range);
  std::uint64_t lines = 0;
  if (!folva::table_lines(entry, format, &lines)) return "never ends";
  folva_test::write_file(
      dir / "SCAN", folva_test::sample_bytes(folva_test::ramp(static_cast<std::size_t>(samples))));
  std::FILE* data = std::fopen((dir / "SCAN").string().c_str(), "rb");
  folva::OutputFile text;
  if (data == nullptr || !folva::output_begin((dir / "SCAN.txt").string().c_str(), &text)) {
    return "cannot open";
  }
  const Failure failure = convert(entry, lines, data, &text, layout_of(format));
  std::fclose(data);
  if (!failure.ok()) {
    folva::output_discard(&text);
    return folva::failure_text(failure);
  }
  if (!folva::output_commit(&text)) return "cannot commit";
  return folva_test::read_file(dir / "SCAN.txt");
}

std::string in_one_thread(const fs::path& dir, const Range& range, std::uint64_t samples,
                          TableFormat format = TableFormat::kClassic) {
  return convert_into(dir, range, samples, folva::convert_scan_in_one_thread, format);
}

std::string in_threads(const fs::path& dir, const Range& range, std::uint64_t samples,
                       const ParallelPlan& plan, TableFormat format = TableFormat::kClassic) {
  return convert_into(
      dir, range, samples,
      [&plan](const folva::IndexEntry& entry, std::uint64_t lines, std::FILE* data,
              folva::OutputFile* text, const folva::TableLayout& layout) {
        Failure failure;
        EXPECT_TRUE(
            folva::convert_scan_in_threads(entry, lines, data, text, layout, plan, &failure));
        return failure;
      },
      format);
}

std::size_t line_count(const std::string& table) { return folva_test::count_of(table, "\n"); }

// Ranges across 1024, 2048 and 2^20, from 0 (through the binade where 0.001
// is half a unit) and with a step of half a unit in [128, 256), in chunks of
// one block to many, more threads than buffers and the other way round, in
// every format; 12800 lines fill their last chunk of 64 or 128 lines
// exactly.
TEST(ParallelConvert, SameBytesAsOneThreadAcrossChunksAndBinades) {
  const Range ranges[] = {
      {1023000, 1025000, 1},         {2047500, 2048500, 1},
      {1048575000, 1048577000, 1},   {0, 1000, 1},
      {100000, 300000, 2003},        {1000000, 1100000, 7},
      {4294900000, 4294967295, 999}, {10000, 22800, 1},
  };
  const ParallelPlan plans[] = {{64, 3, 4}, {128, 8, 2}, {192, 1, 1}, {16384, 2, 4}};
  const TableFormat formats[] = {TableFormat::kClassic, TableFormat::kXy, TableFormat::kXye,
                                 TableFormat::kCsv};
  ScratchDir dir;
  for (const TableFormat format : formats) {
    for (const Range& range : ranges) {
      const std::uint64_t samples = (range.end - range.start) / range.step + 64;
      const std::string expected = in_one_thread(dir.path, range, samples, format);
      ASSERT_GT(line_count(expected), 2u) << expected.substr(0, 40);
      for (const ParallelPlan& plan : plans) {
        EXPECT_EQ(in_threads(dir.path, range, samples, plan, format), expected)
            << folva::table_format_name(format) << ": " << range.start << " to " << range.end
            << " by " << range.step << ", chunks of " << plan.chunk_lines << " in " << plan.workers
            << " threads";
      }
    }
  }
}

// A range long enough for convert_scan to choose threads by itself, across
// 2^20, gives the table of one thread.
TEST(ParallelConvert, ConvertScanChoosesThreadsForALargeScan) {
  const Range range = {1048300000, 1048900000, 1};
  std::uint64_t lines = 0;
  ASSERT_TRUE(folva::count_lines(entry_of(range), &lines));
  // Threads where the process may use three cores or more (two, too few,
  // are assumed where the system does not say).
  const bool cores = folva::usable_cores() >= 3;
  ParallelPlan plan;
  EXPECT_EQ(folva::plan_parallel_conversion(entry_of(range), lines, kClassic, &plan), cores);
  EXPECT_FALSE(folva::plan_parallel_conversion(entry_of({1000, 2000, 1}), 1000, kClassic, &plan));
  // Where the step is half a unit over most of the range, one thread: in
  // [2^52, 2^53) the unit is 1, and 1.5 lies halfway between 1 and 2.
  const double from = 4503599627370496.0;
  folva::IndexEntry halfway;
  halfway.start = from;
  halfway.end = from + 3000000;
  halfway.step = 1.5;
  EXPECT_FALSE(folva::plan_parallel_conversion(halfway, 2000000, kClassic, &plan));
  // The exact abscissas do not add, so any step goes to threads.
  EXPECT_EQ(folva::plan_parallel_conversion(halfway, 2000000, TableFormat::kXy, &plan), cores);
  halfway.step = 1.25;
  EXPECT_EQ(folva::plan_parallel_conversion(halfway, 2400000, kClassic, &plan), cores);
  ScratchDir dir;
  const std::string expected = in_one_thread(dir.path, range, lines);
  EXPECT_EQ(line_count(expected), lines);
  EXPECT_EQ(convert_into(dir.path, range, lines, folva::convert_scan), expected);
  const std::string xy = in_one_thread(dir.path, range, lines, TableFormat::kXy);
  EXPECT_EQ(line_count(xy), lines + 1);  // and the header's line
  EXPECT_EQ(convert_into(dir.path, range, lines, folva::convert_scan, TableFormat::kXy), xy);
}

// A data file that ends in the last chunk, in a middle one or in the
// first: the failure of one thread, kEndedEarly.
TEST(ParallelConvert, DataFileShortInAnyChunk) {
  const std::string kEndedEarly =
      "Error: The file 'SCAN' ended before the last sample of the range";
  const Range range = {10000, 30000, 1};  // 20000 lines
  const ParallelPlan plan = {640, 4, 6};
  ScratchDir dir;
  for (std::uint64_t samples : {19999u, 12000u, 100u}) {
    EXPECT_EQ(in_one_thread(dir.path, range, samples), kEndedEarly);
    EXPECT_EQ(in_threads(dir.path, range, samples, plan), kEndedEarly) << samples << " samples";
  }
  EXPECT_EQ(line_count(in_threads(dir.path, range, 20000, plan)), 20000u);
}

#ifdef __linux__
// A table that takes no byte (/dev/full, ENOSPC), from its header or from
// its first chunk: the writer's failure stops the reader and the workers
// however many chunks are in flight, and the status is one thread's.
TEST(ParallelConvert, TableThatCannotBeWritten) {
  ScratchDir dir;
  folva_test::write_file(dir.path / "SCAN", folva_test::sample_bytes(folva_test::ramp(20000)));
  for (const TableFormat format : {TableFormat::kClassic, TableFormat::kXy}) {
    for (const ParallelPlan& plan : {ParallelPlan{640, 4, 6}, ParallelPlan{64, 8, 2}}) {
      std::FILE* data = std::fopen((dir.path / "SCAN").string().c_str(), "rb");
      std::FILE* full = std::fopen("/dev/full", "wb");
      ASSERT_NE(data, nullptr);
      ASSERT_NE(full, nullptr);
      folva::OutputFile text;
      text.handle = fileno(full);
      text.target = "SCAN.txt";
      Failure failure;
      EXPECT_TRUE(folva::convert_scan_in_threads(entry_of({10000, 30000, 1}), 20000, data, &text,
                                                 layout_of(format), plan, &failure));
      EXPECT_EQ(failure.kind, FailureKind::kWrite) << plan.chunk_lines;
      EXPECT_EQ(failure.file, "SCAN.txt");
      EXPECT_EQ(failure.error_code, ENOSPC);
      text.handle = -1;
      std::fclose(full);
      std::fclose(data);
      EXPECT_EQ(folva_test::list_dir(dir.path), std::vector<std::string>{"SCAN"});
    }
  }
}
#endif

#ifndef _WIN32
// Reading a directory fails (EISDIR): the read error of one thread.
TEST(ParallelConvert, DataFileThatCannotBeRead) {
  ScratchDir dir;
  std::FILE* data = std::fopen(dir.path.string().c_str(), "rb");
  ASSERT_NE(data, nullptr);
  folva::OutputFile text;
  ASSERT_TRUE(folva::output_begin((dir.path / "SCAN.txt").string().c_str(), &text));
  Failure failure;
  EXPECT_TRUE(folva::convert_scan_in_threads(entry_of({10000, 30000, 1}), 20000, data, &text,
                                             layout_of(kClassic), {640, 4, 6}, &failure));
  EXPECT_EQ(failure.kind, FailureKind::kRead);
  // What failed names the data file and keeps the system's reason.
  EXPECT_EQ(failure.file, "SCAN");
  EXPECT_EQ(failure.error_code, EISDIR);
  std::fclose(data);
  folva::output_discard(&text);
  EXPECT_EQ(folva_test::list_dir(dir.path), std::vector<std::string>{});
}
#endif

}  // namespace
