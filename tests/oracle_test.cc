// The text file against an independent oracle: for thousands of random
// entries and samples, every line must be what the C library's
// snprintf("%6.2f\t%6.0f\r\n", x, y) writes for the accumulated abscissa x
// and y = s*s/256. The entries come from realistic ranges and from the
// extremes of the word pair: start 0, steps of 0.001, abscissas from 1000 to
// 1024 and from 1000000 to 1048576 (where a value can lie within a hair of a
// tie at the third decimal), and ranges ending at 4294967.295.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "catalogue/index_format.h"
#include "convert/abscissa.h"
#include "convert/convert_entry.h"
#include "convert/convert_scan.h"
#include "convert/line_format.h"
#include "convert/samples.h"
#include "tests/harness.h"

namespace fs = std::filesystem;
using folva_test::ScratchDir;

namespace {

// An entry's start, end and step in thousandths, as INDEX stores them.
struct Range {
  std::uint32_t start;
  std::uint32_t end;
  std::uint32_t step;
};

std::string describe(const Range& range) {
  return "start " + std::to_string(range.start) + " end " + std::to_string(range.end) + " step " +
         std::to_string(range.step) + " (thousandths)";
}

// The oracle: x summed step by step from the start while below end - 0.00001.
std::vector<double> abscissas(const Range& range) {
  std::vector<double> xs;
  const double step = range.step / 1000.0;
  const double limit = range.end / 1000.0 - 0.00001;
  for (double x = range.start / 1000.0; x < limit; x += step) xs.push_back(x);
  return xs;
}

std::string oracle_table(const std::vector<double>& xs, const std::vector<std::uint16_t>& samples) {
  std::string table;
  char line[64];
  for (std::size_t j = 0; j < xs.size(); ++j) {
    const double s = samples[j];
    std::snprintf(line, sizeof line, "%6.2f\t%6.0f\r\n", xs[j], s * s / 256.0);
    table += line;
  }
  return table;
}

// Where two tables first differ, line by line.
std::string first_difference(const std::string& expected, const std::string& got) {
  std::size_t line_start = 0;
  std::size_t line = 0;
  for (std::size_t i = 0; i < expected.size() && i < got.size(); ++i) {
    if (expected[i] != got[i]) break;
    if (expected[i] == '\n') {
      line_start = i + 1;
      ++line;
    }
  }
  const auto take = [&](const std::string& table) {
    return table.substr(line_start, table.find('\n', line_start) - line_start);
  };
  return "line " + std::to_string(line) + ": expected \"" + take(expected) + "\", got \"" +
         take(got) + "\" (" + std::to_string(expected.size()) + " and " +
         std::to_string(got.size()) + " bytes)";
}

class Sampler {
 public:
  explicit Sampler(std::uint64_t seed) : rng_(seed) {}

  std::uint32_t uniform(std::uint64_t low, std::uint64_t high) {
    return static_cast<std::uint32_t>(
        std::uniform_int_distribution<std::uint64_t>(low, high)(rng_));
  }

  // Mostly short ranges, some of a few thousand lines.
  std::uint32_t line_count() { return uniform(0, 9) < 8 ? uniform(0, 300) : uniform(300, 3000); }

  // start + k * step, sometimes with a remainder short of one more step,
  // never past the largest word pair.
  Range range_from(std::uint32_t start, std::uint32_t step) {
    const std::uint64_t end = std::uint64_t{start} + std::uint64_t{line_count()} * step +
                              (uniform(0, 1) == 0 ? 0 : uniform(0, step - 1));
    return {start, static_cast<std::uint32_t>(end < 0xffffffffu ? end : 0xffffffffu), step};
  }

  // Random samples with the extremes mixed in; `extra` more beyond the
  // range, which the table must not show.
  std::vector<std::uint16_t> samples(std::size_t count, std::size_t extra) {
    static const std::uint16_t kExtremes[] = {0, 1, 15, 16, 255, 256, 4096, 46340, 46341, 65535};
    std::vector<std::uint16_t> values(count + extra);
    for (std::uint16_t& value : values) {
      value = uniform(0, 7) == 0 ? kExtremes[uniform(0, 9)]
                                 : static_cast<std::uint16_t>(uniform(0, 65535));
    }
    return values;
  }

 private:
  std::mt19937_64 rng_;
};

// Converts `range` with convert_scan in `dir` and compares the table with
// the oracle's.
::testing::AssertionResult converts_like_the_c_library(const Range& range, Sampler* sampler,
                                                       const fs::path& dir) {
  folva::IndexRecord record;
  std::memcpy(record.bytes,
              folva_test::entry_record({"SCAN", range.start, range.end, range.step}).data(),
              sizeof record.bytes);
  const folva::IndexEntry entry = folva::decode_entry(record);
  const std::vector<double> xs = abscissas(range);
  std::uint64_t lines = 0;
  if (!folva::count_lines(entry, &lines) || lines != xs.size()) {
    return ::testing::AssertionFailure()
           << describe(range) << ": " << lines << " lines counted, " << xs.size() << " expected";
  }
  // Sometimes exactly the samples needed, sometimes whole blocks and more.
  const std::vector<std::uint16_t> samples =
      sampler->samples(xs.size(), sampler->uniform(0, 1) * 200);
  folva_test::write_file(dir / "SCAN", folva_test::sample_bytes(samples));
  std::FILE* data = std::fopen((dir / "SCAN").string().c_str(), "rb");
  folva::OutputFile text;
  if (data == nullptr || !folva::output_begin((dir / "SCAN.txt").string().c_str(), &text))
    return ::testing::AssertionFailure() << "cannot open the files";
  const folva::Failure failure =
      folva::convert_scan(entry, lines, data, &text, folva::TableLayout{});
  std::fclose(data);
  if (!failure.ok() || !folva::output_commit(&text)) {
    return ::testing::AssertionFailure() << describe(range) << ": convert_scan failed";
  }
  const std::string expected = oracle_table(xs, samples);
  const std::string got = folva_test::read_file(dir / "SCAN.txt");
  if (got != expected) {
    return ::testing::AssertionFailure()
           << describe(range) << ": " << first_difference(expected, got);
  }
  return ::testing::AssertionSuccess();
}

// Each kind of range the tests draw, from a sampler.
using RangeKind = Range (*)(Sampler*);

Range realistic(Sampler* s) {
  static const std::uint32_t kSteps[] = {10, 20, 25, 50, 100, 5, 2, 40};
  return s->range_from(s->uniform(5000, 120000),
                       s->uniform(0, 3) == 0 ? s->uniform(1, 200) : kSteps[s->uniform(0, 7)]);
}
Range from_zero(Sampler* s) { return s->range_from(0, s->uniform(1, 5)); }
Range around_1000(Sampler* s) {
  return s->range_from(s->uniform(1000000, 1024000), s->uniform(1, 12));
}
Range around_a_million(Sampler* s) {
  return s->range_from(s->uniform(1000000000, 1048576000),
                       s->uniform(0, 3) == 0 ? s->uniform(1, 5000) : s->uniform(1, 12));
}
Range to_the_top(Sampler* s) {
  const std::uint32_t step = s->uniform(0, 1) == 0 ? s->uniform(1, 5) : s->uniform(1, 100000);
  const std::uint64_t span = std::uint64_t{s->line_count()} * step;
  return {static_cast<std::uint32_t>(0xffffffffu - (span < 0xffffffffu ? span : 0xffffffffu)),
          0xffffffffu, step};
}
Range anywhere(Sampler* s) {
  return s->range_from(s->uniform(0, 0xffffffffu), s->uniform(1, 1u << 20));
}

void check_many(RangeKind kind, std::uint64_t seed, int count) {
  ScratchDir dir;
  Sampler sampler(seed);
  for (int i = 0; i < count; ++i) {
    const Range range = kind(&sampler);
    ASSERT_TRUE(converts_like_the_c_library(range, &sampler, dir.path))
        << "seed " << seed << ", case " << i;
  }
}

TEST(Oracle, RealisticRanges) { check_many(realistic, 1, 1500); }

TEST(Oracle, ExtremeRanges) {
  check_many(from_zero, 2, 400);
  check_many(around_1000, 3, 600);
  check_many(around_a_million, 4, 600);
  check_many(to_the_top, 5, 300);
  check_many(anywhere, 6, 300);
}

// A few entries through the built program: the same tables, with the run's
// closing message.
TEST(Oracle, TheProgramWritesTheSameTable) {
  Sampler sampler(7);
  const RangeKind kinds[] = {realistic,        from_zero,  around_1000,
                             around_a_million, to_the_top, anywhere};
  std::vector<folva_test::StoredEntry> entries;
  std::vector<std::string> tables;
  ScratchDir dir;
  for (const RangeKind kind : kinds) {
    const Range range = kind(&sampler);
    const std::string name = "T" + std::to_string(entries.size() + 1);
    entries.push_back({name, range.start, range.end, range.step});
    const std::vector<double> xs = abscissas(range);
    const std::vector<std::uint16_t> samples = sampler.samples(xs.size(), 64);
    folva_test::write_file(dir.path / name, folva_test::sample_bytes(samples));
    tables.push_back(oracle_table(xs, samples));
  }
  folva_test::write_file(dir.path / "INDEX", folva_test::index_bytes(entries));
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const auto result = folva_test::run_program(dir.path, std::to_string(k + 1) + "\n");
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string finished = " Converting Data ...\r\n... Finished.\r\n";
    EXPECT_EQ(result.out.substr(result.out.size() - finished.size()), finished);
    const std::string got = folva_test::read_file(dir.path / (entries[k].name_field + ".txt"));
    EXPECT_EQ(got, tables[k]) << first_difference(tables[k], got);
  }
}

}  // namespace
