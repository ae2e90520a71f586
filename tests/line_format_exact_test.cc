// The line formatter against the C library's own "%6.2f\t%6.0f" over the
// values where a fast formatter goes wrong: every rounding boundary of the
// second decimal at every magnitude the abscissa can take (exact ties and
// the doubles a hair either side of a decimal ending in 5), the sums the
// conversion really produces, random doubles, and every sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>

#include "catalogue/index_format.h"
#include "convert/abscissa.h"
#include "convert/convert_entry.h"
#include "convert/convert_scan.h"
#include "convert/line_format.h"
#include "convert/samples.h"

namespace {

// The largest abscissa an entry can name: a word pair of 2^32 - 1 thousandths.
constexpr std::uint64_t kMaxThousandths = 4294967295;
constexpr double kMaxAbscissa = 4294967.295;

constexpr int kRandomDoubles = 2000000;

std::string visible(const char* begin, const char* end) {
  std::string text;
  for (const char* p = begin; p != end; ++p) {
    if (*p == '\t') {
      text += "\\t";
    } else if (*p == '\r') {
      text += "\\r";
    } else if (*p == '\n') {
      text += "\\n";
    } else {
      text += *p;
    }
  }
  return text;
}

// Compares lines with snprintf, counting them and reporting the first few
// that differ.
struct PrintfComparison {
  long long lines = 0;
  long long mismatches = 0;

  void check(double x, std::uint16_t sample) {
    char expected[64];
    const double s = sample;
    const int size =
        std::snprintf(expected, sizeof expected, "%6.2f\t%6.0f\r\n", x, s * s * 0.00390625);
    char line[folva::kMaxLineSize];
    const char* end = folva::format_line(line, x, sample);
    ++lines;
    if (end - line == size && std::memcmp(line, expected, static_cast<std::size_t>(size)) == 0) {
      return;
    }
    if (++mismatches <= 10) {
      std::ostringstream value;
      value << std::setprecision(17) << x << " (" << std::hexfloat << x << ")";
      ADD_FAILURE() << "x " << value.str() << " sample " << sample << ": wrote \""
                    << visible(line, end) << "\", snprintf \"" << visible(expected, expected + size)
                    << "\"";
    }
  }

  // x and the doubles one and two steps either side of it.
  void check_around(double x, std::uint16_t sample) {
    const double below = std::nextafter(x, 0.0);
    const double above = std::nextafter(x, HUGE_VAL);
    check(std::nextafter(below, 0.0), sample);
    check(below, sample);
    check(x, sample);
    check(above, sample);
    check(std::nextafter(above, HUGE_VAL), sample);
  }
};

// Every double of the form m/8 with m odd is an exact tie at the third
// decimal (x * 100 = 25m/2), and no other double is one. For each of them up
// to the largest abscissa, the hundredths must be the even neighbour of
// 25m/2, one more for the next double up and one fewer for the next down.
TEST(LineFormatExact, EveryExactTieRoundsToEvenAndItsNeighboursAway) {
  long long wrong = 0;
  long long ties = 0;
  for (std::uint64_t m = 1; m <= kMaxThousandths * 8 / 1000; m += 2) {
    const double x = static_cast<double>(m) / 8;
    const std::uint64_t below = (25 * m - 1) / 2;  // x * 100 = below + 1/2
    const std::uint64_t even = below + (below & 1);
    const std::uint64_t got = folva::round_hundredths(x);
    const std::uint64_t got_up = folva::round_hundredths(std::nextafter(x, HUGE_VAL));
    const std::uint64_t got_down = folva::round_hundredths(std::nextafter(x, 0.0));
    ++ties;
    if (got != even || got_up != below + 1 || got_down != below) {
      if (++wrong <= 10) {
        ADD_FAILURE() << "tie " << m << "/8: " << got << " " << got_up << " " << got_down
                      << ", expected " << even << " " << below + 1 << " " << below;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(ties, 17179869);
}

// The decimals N/1000 with N ending in 5 are where the second decimal
// rounds. Their nearest doubles (exact ties among them) and the doubles two
// steps either side, in every binade from 2^-10 to the largest abscissa: the
// first and the last thousand of each binade and a thousand at random.
TEST(LineFormatExact, DecimalsEndingInFiveAtEveryMagnitude) {
  std::mt19937_64 random(5);
  PrintfComparison comparison;
  std::uint16_t sample = 0;
  auto check_decimal = [&](std::uint64_t n) {
    comparison.check_around(static_cast<double>(n) / 1000, sample);
    sample = static_cast<std::uint16_t>(sample + 4099);
  };
  for (int e = -10; e <= 22; ++e) {
    // The thousandths N ending in 5 with 2^e <= N/1000 < 2^(e+1).
    const double binade = std::ldexp(1.0, e);
    const auto low = static_cast<std::uint64_t>(std::ceil(binade * 1000));
    const std::uint64_t high = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(std::ceil(2 * binade * 1000)) - 1, kMaxThousandths);
    const std::uint64_t first = low + (15 - low % 10) % 10;
    if (first > high) continue;
    const std::uint64_t count = (high - first) / 10 + 1;
    constexpr std::uint64_t kWindow = 1000;
    if (count <= 3 * kWindow) {
      for (std::uint64_t k = 0; k < count; ++k) check_decimal(first + 10 * k);
      continue;
    }
    for (std::uint64_t k = 0; k < kWindow; ++k) {
      check_decimal(first + 10 * k);
      check_decimal(first + 10 * (count - 1 - k));
      check_decimal(first + 10 * (random() % count));
    }
  }
  // Where a double lies within a hair of the decimal (the difference only
  // past the 17th significant digit), every one of them.
  for (std::uint64_t n = 1000005; n < 1024000; n += 10) check_decimal(n);
  for (std::uint64_t n = 1000000005; n < 1000100000; n += 10) check_decimal(n);
  for (const double x : {4206100.8049999997, 1000000.005, 1048575.995, 1023.995, 1000.005}) {
    comparison.check_around(x, 0);
  }
  EXPECT_EQ(comparison.mismatches, 0);
  EXPECT_GT(comparison.lines, 300000);
}

// The abscissas a conversion really prints: x summed step by step from the
// start, each sum rounded to double, for the usual steps, from starts that
// cross the places where the field widens or the binade changes.
TEST(LineFormatExact, AccumulatedSequences) {
  const std::uint32_t steps[] = {1, 5, 10, 20, 25, 50};  // thousandths
  const std::uint32_t starts[] = {0,        1,         10000,      998000,    1023000,
                                  65530000, 999990000, 1048570000, 4294940000};
  constexpr int kLinesPerSequence = 20000;
  PrintfComparison comparison;
  for (const std::uint32_t step_thousandths : steps) {
    for (const std::uint32_t start_thousandths : starts) {
      const double step = step_thousandths / 1000.0;
      double x = start_thousandths / 1000.0;
      std::uint16_t sample = static_cast<std::uint16_t>(start_thousandths);
      for (int k = 0; k < kLinesPerSequence && x < kMaxAbscissa; ++k) {
        comparison.check(x, sample);
        sample = static_cast<std::uint16_t>(sample * 75 + 74);
        x += step;
      }
    }
  }
  EXPECT_EQ(comparison.mismatches, 0);
  EXPECT_GT(comparison.lines, 900000);
}

// Random doubles up to the largest abscissa, half spread evenly over the
// values and half over the binades (so that small magnitudes count too).
TEST(LineFormatExact, RandomDoublesInRange) {
  std::mt19937_64 random(20240607);
  std::uniform_real_distribution<double> value(0.0, kMaxAbscissa);
  std::uniform_int_distribution<int> exponent(-10, 22);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  PrintfComparison comparison;
  for (int k = 0; k < kRandomDoubles; ++k) {
    double x = value(random);
    if (k % 2 == 1) x = std::fmin(std::ldexp(mantissa(random), exponent(random)), kMaxAbscissa);
    comparison.check(x, static_cast<std::uint16_t>(random()));
  }
  EXPECT_EQ(comparison.mismatches, 0);
}

// Every sample, with abscissas of each field width.
TEST(LineFormatExact, EverySample) {
  PrintfComparison comparison;
  for (const double x : {0.0, 5.125, 999.995, 12345.678, 4294967.29}) {
    for (std::uint32_t s = 0; s <= 0xffff; ++s) {
      comparison.check(x, static_cast<std::uint16_t>(s));
    }
  }
  EXPECT_EQ(comparison.mismatches, 0);
}

// The line count, which jumps over whole runs of additions, against adding
// the step one value at a time.
bool count_by_stepping(const folva::IndexEntry& entry, std::uint64_t* lines) {
  const double limit = entry.end - 0.00001;
  std::uint64_t count = 0;
  for (double x = entry.start; x < limit; ++count) {
    const double next = x + entry.step;
    if (!(next > x)) return false;
    x = next;
  }
  *lines = count;
  return true;
}

void expect_count_as_stepping(const folva::IndexEntry& entry) {
  std::uint64_t expected = 0;
  std::uint64_t got = 0;
  const bool ends = count_by_stepping(entry, &expected);
  ASSERT_EQ(folva::count_lines(entry, &got), ends) << entry.start << " " << entry.step;
  if (ends) {
    EXPECT_EQ(got, expected) << std::setprecision(17) << "start " << entry.start << " end "
                             << entry.end << " step " << entry.step;
  }
}

folva::IndexEntry entry_of(std::uint64_t start, std::uint64_t end, std::uint64_t step) {
  return {"N", static_cast<double>(start) / 1000, static_cast<double>(end) / 1000,
          static_cast<double>(step) / 1000};
}

TEST(CountLinesExact, SameAsAddingOneStepAtATime) {
  // Ranges that cross binades and the places where the field widens.
  const std::uint64_t steps[] = {1, 2, 3, 5, 7, 10, 20, 25, 50, 125, 500, 1000, 65535};
  const std::uint64_t starts[] = {0,         1,          999,        1000,      1023990,
                                  999999000, 1048575000, 2147483000, 4294900000};
  for (const std::uint64_t step : steps) {
    for (const std::uint64_t start : starts) {
      expect_count_as_stepping(
          entry_of(start, std::min(start + step * 30000, kMaxThousandths), step));
    }
    expect_count_as_stepping(entry_of(0, 131072000, step * 100));  // 0 to 2^17
  }
  expect_count_as_stepping(entry_of(0, kMaxThousandths, 1000));  // the whole range, 4 million
  expect_count_as_stepping(entry_of(10000, 20010000, 1));        // 20 million lines
  // Random entries, their ends a random number of steps on.
  std::mt19937_64 random(77);
  for (int k = 0; k < 300; ++k) {
    const std::uint64_t start = random() % kMaxThousandths;
    const std::uint64_t step = 1 + random() % 2000;
    const std::uint64_t end =
        std::min(start + step * (random() % 20000) + random() % 3, kMaxThousandths);
    expect_count_as_stepping(entry_of(start, end, step));
  }
  // Steps halfway between two doubles of the binade (whose unit is 0.25
  // above 2^50): each sum rounds to the even neighbour, so the increment
  // after an odd multiple of the unit differs from the later ones, or x
  // never moves at all.
  const double two_50 = std::ldexp(1.0, 50);
  for (const double step : {0.375, 0.625, 0.125, 0.25}) {
    for (const double start : {two_50, two_50 + 0.25, two_50 - 1000}) {
      expect_count_as_stepping({"N", start, two_50 + 1000, step});
    }
  }
}

}  // namespace
