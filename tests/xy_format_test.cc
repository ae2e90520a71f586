// The lines of the xy, xye, csv, gsas and cif tables against a slow
// reference: the abscissa start + k*step in integer arithmetic with three
// decimals (GSAS's in centidegrees with one), the
// intensity and sigma printed by snprintf; the formats' names, extensions,
// point counts and headers.
#include "convert/xy_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "convert/table_format.h"

namespace {

using folva::TableFormat;

// s/16 with four decimals, then without the zeros (and point) that end it;
// 1 where the count s*s/256 rounds to 0.
std::string reference_sigma(std::uint16_t s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", s * (s / 256.0) < 0.5 ? 1.0 : s / 16.0);
  std::string sigma = text;
  while (sigma.back() == '0') sigma.pop_back();
  if (sigma.back() == '.') sigma.pop_back();
  return sigma;
}

// The line of point k, each number made on its own.
std::string reference_line(TableFormat format, std::uint64_t start, std::uint64_t step,
                           std::uint64_t k, std::uint16_t s) {
  const std::uint64_t x = start + k * step;
  const double count = s * (s / 256.0);
  char text[96];
  if (format == TableFormat::kGsas) {
    // Centidegrees: the thousandths over ten, one decimal; CR LF.
    std::snprintf(text, sizeof text, "%llu.%llu %.0f ", static_cast<unsigned long long>(x / 10),
                  static_cast<unsigned long long>(x % 10), count);
    return text + reference_sigma(s) + "\r\n";
  }
  if (format == TableFormat::kCif) {
    std::snprintf(text, sizeof text, "%.0f\n", count);
    return text;
  }
  const char separator = format == TableFormat::kCsv ? ',' : '\t';
  std::snprintf(text, sizeof text, "%llu.%03llu%c%.0f", static_cast<unsigned long long>(x / 1000),
                static_cast<unsigned long long>(x % 1000), separator, count);
  std::string line = text;
  if (format == TableFormat::kXye) line += "\t" + reference_sigma(s);
  return line + "\n";
}

std::string samples_of(const std::vector<std::uint16_t>& samples) {
  std::string bytes;
  for (const std::uint16_t s : samples) {
    bytes += static_cast<char>(s & 0xff);
    bytes += static_cast<char>(s >> 8);
  }
  return bytes;
}

// Lines k0 .. k0 + count - 1 of the entry, as format_table_lines writes them.
std::string written(TableFormat format, const folva::IndexEntry& entry, std::uint64_t k0,
                    const std::vector<std::uint16_t>& samples) {
  std::vector<char> buffer(samples.size() * folva::table_line_room(format) + 1, '\x7f');
  const std::string bytes = samples_of(samples);
  folva::LinePosition at;
  at.line = k0;
  char* end = folva::format_table_lines(buffer.data(), format, entry, &at,
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        samples.size());
  EXPECT_EQ(at.line, k0 + samples.size());
  EXPECT_EQ(buffer.back(), '\x7f') << "written past the room of its lines";
  return std::string(buffer.data(), end);
}

// Random entries over the whole stored range: steps of 0.001, small and
// large steps, starts up to the largest thousandths, runs that start part
// way into the range, and every kind of sample.
TEST(XyLines, ExactAbscissasAndColumnsAgainstTheReference) {
  std::mt19937_64 random(20261224);
  const TableFormat formats[] = {TableFormat::kXy, TableFormat::kXye, TableFormat::kCsv,
                                 TableFormat::kGsas, TableFormat::kCif};
  constexpr std::uint64_t kTop = 4294967295u;
  for (int round = 0; round < 3000; ++round) {
    const std::uint64_t step_kind = random() % 4;
    const std::uint64_t step = step_kind == 0   ? 1
                               : step_kind == 1 ? 1 + random() % 1000
                               : step_kind == 2 ? 1 + random() % 100000
                                                : 1 + random() % kTop;
    const std::uint64_t count = 1 + random() % 300;
    // Now and then from the first points on, below one degree where GSAS's
    // centidegrees have no higher group (0.5, 99.9) and past it (100.0).
    const std::uint64_t k0 = round % 5 == 1 ? random() % 4 : random() % 1000;
    const std::uint64_t span = (k0 + count) * step;
    if (span > kTop) continue;
    // Near the top of the range now and then, where the integer part has
    // seven digits.
    const std::uint64_t low = std::min<std::uint64_t>(random() % 1500, kTop - span);
    const std::uint64_t start = round % 5 == 0   ? kTop - span
                                : round % 5 == 1 ? low
                                                 : random() % (kTop - span + 1);
    folva::IndexEntry entry;
    entry.start_thousandths = static_cast<std::uint32_t>(start);
    entry.step_thousandths = static_cast<std::uint32_t>(step);
    entry.end_thousandths = static_cast<std::uint32_t>(kTop);
    std::vector<std::uint16_t> samples(count);
    for (std::uint16_t& s : samples) {
      const std::uint64_t kind = random() % 4;
      s = static_cast<std::uint16_t>(kind == 0 ? 0 : kind == 1 ? 65535 - random() % 16 : random());
    }
    for (const TableFormat format : formats) {
      std::string expected;
      for (std::uint64_t i = 0; i < count; ++i) {
        expected += reference_line(format, start, step, k0 + i, samples[i]);
      }
      ASSERT_EQ(written(format, entry, k0, samples), expected)
          << folva::table_format_name(format) << ": start " << start << ", step " << step
          << ", from point " << k0;
    }
  }
}

// Every sample's sigma, s/16, exactly: the counting error of s*s/256; 1 at
// a count of 0 (samples 0 to 11), which would otherwise weigh infinitely.
TEST(XyLines, SigmaIsExactForEverySample) {
  for (std::uint32_t s = 0; s < 65536; ++s) {
    char text[16];
    char* end = folva::format_sigma(text, static_cast<std::uint16_t>(s));
    ASSERT_EQ(std::string(text, end), reference_sigma(static_cast<std::uint16_t>(s))) << s;
  }
  char text[16];
  EXPECT_EQ(std::string(text, folva::format_sigma(text, 65535)), "4095.9375");
  EXPECT_EQ(std::string(text, folva::format_sigma(text, 0)), "1");
  EXPECT_EQ(std::string(text, folva::format_sigma(text, 11)), "1");
  EXPECT_EQ(std::string(text, folva::format_sigma(text, 12)), "0.75");
  EXPECT_EQ(std::string(text, folva::format_sigma(text, 24)), "1.5");
}

// The names --format takes: each finds a format of its own that gives the
// name back, names its tables with the name as extension (the classic
// NAME.txt, as stored scripts expect) and writes lines as its name says:
// the classic's fixed columns and CR LF, xy two columns and xye three
// apart by tabs, csv two apart by a comma. Other names find nothing.
TEST(TableFormats, EachNameFindsTheFormatThatWritesIt) {
  struct Case {
    const char* name;
    const char* lines;  // of two points, 0.000 and 0.500, samples 32 and 48
  };
  const Case cases[] = {
      {"classic", "  0.00\t     4\r\n  0.50\t     9\r\n"},
      {"xy", "0.000\t4\n0.500\t9\n"},
      {"xye", "0.000\t4\t2\n0.500\t9\t3\n"},
      {"csv", "0.000,4\n0.500,9\n"},
  };
  folva::IndexEntry two_points;
  two_points.end = 1.0;
  two_points.step = 0.5;
  two_points.end_thousandths = 1000;
  two_points.step_thousandths = 500;
  std::set<TableFormat> found;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    TableFormat format = name == "classic" ? TableFormat::kCsv : TableFormat::kClassic;
    ASSERT_TRUE(folva::find_table_format(name, &format));
    EXPECT_EQ(folva::table_format_name(format), name);
    EXPECT_EQ(folva::table_extension(format), name == "classic" ? ".txt" : "." + name);
    EXPECT_EQ(written(format, two_points, 0, {32, 48}), c.lines);
    EXPECT_EQ(folva::table_file_name("SI640", format),
              std::string("SI640") + folva::table_extension(format));
    found.insert(format);
  }
  EXPECT_EQ(found.size(), std::size(cases));
  TableFormat format = TableFormat::kClassic;
  for (const char* unknown : {"", "XY", "txt", "xy ", "tsv"}) {
    EXPECT_FALSE(folva::find_table_format(unknown, &format)) << unknown;
  }
}

// Start 0, end 1000000.000 by 0.001: the classic's accumulated sum stays a
// hair below each value and gives one line more than the exact count.
TEST(TableFormats, PointCountsExactButTheClassicsSummed) {
  folva::IndexEntry entry;
  entry.start_thousandths = 0;
  entry.end_thousandths = 1000000000;
  entry.step_thousandths = 1;
  entry.end = 1000000.0;
  entry.step = 0.001;
  std::uint64_t exact = 0;
  std::uint64_t classic = 0;
  ASSERT_TRUE(folva::table_lines(entry, TableFormat::kXy, &exact));
  ASSERT_TRUE(folva::table_lines(entry, TableFormat::kClassic, &classic));
  EXPECT_EQ(exact, 1000000000u);
  EXPECT_NE(classic, exact);
}

TEST(TableFormats, HeadersNameTheEntryAndTheColumns) {
  folva::IndexEntry entry;
  entry.name =
      "SI\x01"
      "40";
  entry.start_thousandths = 20000;
  entry.end_thousandths = 120000;
  entry.step_thousandths = 50;
  const std::string keys = "# program: folva " FOLVA_VERSION
                           "\n# entry: 3\n# data: SI\\x0140\n# start: 20.000\n"
                           "# end: 120.000\n# step: 0.050\n# last: 119.950\n# points: 2000\n";
  const std::string gsas_title = "folva " FOLVA_VERSION " entry 3 data SI\\x0140\r\n";
  const std::string bank = "BANK 1 2000 2000 CONS 2000.00 5.00 0 0 FXYE\r\n";
  const std::string cif_items =
      "#\\#CIF_1.1\ndata_SI_40\n_pd_block_id 'SI\\x0140|folva'\n_pd_meas_number_of_points 2000\n";
  const std::string cif_range =
      "_pd_meas_2theta_range_min 20.000\n_pd_meas_2theta_range_max 119.950\n"
      "_pd_meas_2theta_range_inc 0.050\nloop_\n_pd_meas_counts_total\n";
  const folva::Wavelength none;
  const folva::Wavelength copper{"1.5406", "", ""};
  const folva::Wavelength pair{"1.5406", "1.5444", "0.5"};
  struct Case {
    TableFormat format;
    bool header;
    folva::Wavelength wavelength;
    std::string expected;
  };
  const Case cases[] = {
      {TableFormat::kXy, true, none, keys + "# abscissa intensity\n"},
      {TableFormat::kXye, true, none, keys + "# abscissa intensity sigma\n"},
      {TableFormat::kXye, true, pair,
       keys + "# wavelength: 1.5406,1.5444,0.5\n# abscissa intensity sigma\n"},
      {TableFormat::kCsv, true, none, "abscissa,intensity\n"},
      {TableFormat::kClassic, true, copper, ""},
      {TableFormat::kXy, false, copper, ""},
      {TableFormat::kXye, false, none, ""},
      {TableFormat::kCsv, false, none, "abscissa,intensity\n"},  // a csv's names stay
      // The name cannot stand in the instrument line: GSAS-II finds the
      // file by its base name.
      {TableFormat::kGsas, true, none, gsas_title + bank},
      {TableFormat::kGsas, false, copper, gsas_title + "# wavelength: 1.5406\r\n" + bank},
      {TableFormat::kCif, true, none, cif_items + cif_range},
      {TableFormat::kCif, false, copper,
       cif_items + "_diffrn_radiation_wavelength 1.5406\n" + cif_range},
      {TableFormat::kCif, true, pair,
       cif_items +
           "loop_\n_diffrn_radiation_wavelength_id\n_diffrn_radiation_wavelength\n"
           "_diffrn_radiation_wavelength_wt\n1 1.5406 1.0\n2 1.5444 0.5\n" +
           cif_range},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folva::table_header({c.format, c.header, c.wavelength, ""}, entry, 3, 2000),
              c.expected)
        << folva::table_format_name(c.format) << (c.header ? "" : " without header");
  }
}

}  // namespace
