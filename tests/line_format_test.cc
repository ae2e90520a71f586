// The text line for an abscissa and a sample, and the count of lines a range
// gives.
#include "convert/line_format.h"

#include <gtest/gtest.h>

#include <string>

#include "convert/abscissa.h"
#include "convert/convert_entry.h"
#include "convert/convert_scan.h"
#include "convert/samples.h"

namespace {

std::string line_of(double x, std::uint16_t sample) {
  char buffer[folva::kMaxLineSize];
  char* end = folva::format_line(buffer, x, sample);
  return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

TEST(FormatLine, Table) {
  struct Case {
    double x;
    std::uint16_t sample;
    const char* line;
  };
  const Case cases[] = {
      {0.0, 0, "  0.00\t     0\r\n"},
      {10.0, 16, " 10.00\t     1\r\n"},
      {10.02, 255, " 10.02\t   254\r\n"},
      {99.98, 256, " 99.98\t   256\r\n"},
      {5.005, 4096, "  5.00\t 65536\r\n"},     // 5.005 is stored a hair below
      {0.125, 65535, "  0.12\t16776704\r\n"},  // exact tie: to even
      {0.375, 46341, "  0.38\t8388626\r\n"},   // exact tie: to even; s*s > INT_MAX
      {2.5, 11585, "  2.50\t524267\r\n"},      // 524266.50390625
      {0.994999, 1000, "  0.99\t  3906\r\n"},
      {0.9950000000000001, 1000, "  1.00\t  3906\r\n"},
      {0.995, 1001, "  0.99\t  3914\r\n"},  // 0.995 is stored a hair below
      {999.995, 1, "1000.00\t     0\r\n"},
      {1000.0, 2, "1000.00\t     0\r\n"},
      {1023.125, 3, "1023.12\t     0\r\n"},
      {1048575.875, 12, "1048575.88\t     1\r\n"},
      {4294967.29, 16000, "4294967.29\t1000000\r\n"},
      {4294967.295 - 0.00001, 65535, "4294967.29\t16776704\r\n"},
      {4206100.8049999997, 0, "4206100.80\t     0\r\n"},
      {4206100.805, 0, "4206100.80\t     0\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_of(c.x, c.sample), c.line) << "x " << c.x << " sample " << c.sample;
  }
}

TEST(FormatLine, MatchesPrintfAtKnownRoundingCases) {
  char expected[64];
  for (double x : {0.001, 0.005, 0.015, 0.625, 0.875, 1.005, 10.099999999999998, 123.456}) {
    std::snprintf(expected, sizeof expected, "%6.2f\t%6.0f\r\n", x, 0.0);
    EXPECT_EQ(line_of(x, 0), expected) << x;
  }
}

TEST(CountLines, StrictAgainstTheEndLessTolerance) {
  struct Case {
    double start, end, step;
    std::uint64_t lines;
  };
  const Case cases[] = {
      {10.0, 10.1, 0.02, 5},      // the sums end at 10.099999999999998
      {10.0, 100.0, 0.02, 4500},  // 100.00 itself is never written
      {10.0, 10.0, 0.02, 0},      // empty range
      {10.0, 10.00001, 0.0, 0},   // empty: start equals end - 0.00001
      {50.0, 10.0, 0.0, 0},       // start beyond the end
      {0.0, 0.064, 0.001, 64},    // one whole block
      {0.0, 0.065, 0.001, 65},   {4294967.294, 4294967.295, 0.001, 1},
  };
  for (const Case& c : cases) {
    std::uint64_t lines = 12345;
    ASSERT_TRUE(folva::count_lines({"N", c.start, c.end, c.step}, &lines));
    EXPECT_EQ(lines, c.lines) << c.start << " " << c.end << " " << c.step;
  }
}

TEST(CountLines, AStepOfZeroNeverEnds) {
  std::uint64_t lines = 0;
  EXPECT_FALSE(folva::count_lines({"N", 10.0, 20.0, 0.0}, &lines));
}

TEST(CountExactPoints, TheWholeStepsBelowTheEnd) {
  struct Case {
    std::uint32_t start, end, step;
    std::uint64_t points;
  };
  const Case cases[] = {
      {10000, 10100, 20, 5},  // 10.080 is the last, 10.100 is the end
      {10000, 100000, 20, 4500},
      {0, 9, 3, 3},   // 0, 3, 6: 9 is the end itself
      {0, 10, 3, 4},  // 0, 3, 6, 9
      {10000, 10000, 20, 0},
      {50000, 10000, 0, 0},  // start beyond the end: empty, whatever the step
      {4294967294u, 4294967295u, 1, 1},
      {0, 4294967295u, 1, 4294967295u},  // the longest range, no overflow
      {0, 4294967295u, 4294967295u, 1},
  };
  for (const Case& c : cases) {
    folva::IndexEntry entry;
    entry.start_thousandths = c.start;
    entry.end_thousandths = c.end;
    entry.step_thousandths = c.step;
    std::uint64_t points = 12345;
    ASSERT_TRUE(folva::count_exact_points(entry, &points));
    EXPECT_EQ(points, c.points) << c.start << " " << c.end << " " << c.step;
  }
  folva::IndexEntry endless;
  endless.start_thousandths = 10000;
  endless.end_thousandths = 20000;
  std::uint64_t points = 0;
  EXPECT_FALSE(folva::count_exact_points(endless, &points));
}

}  // namespace
