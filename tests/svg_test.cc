// The page's drawings (view/svg): the scan's line visits every column's
// lowest and highest row in whole device units, and the intensity axes of
// the linear and the square-root view.
#include "view/svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "convert/line_format.h"
#include "tests/page_check.h"
#include "view/plot.h"

namespace {

using folva::Decimation;
using folva::PlotColumn;

// A scan of random columns, some empty: the line visits each column's
// lowest and highest row, in whole device units, and nothing else.
TEST(Svg, TheLineVisitsEveryColumnsExtremes) {
  std::uint64_t state = 99;
  const auto next = [&state]() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state >> 33);
  };
  for (const folva::PlotScale scale : {folva::PlotScale::kLinear, folva::PlotScale::kSquareRoot}) {
    Decimation plot;
    folva::start_decimation(0, 100000, folva::kPlotColumns, &plot);
    for (std::uint64_t h = 0; h < 100000; h += 1 + next() % 150) {
      folva::add_point(&plot, h, next() % 16776705);
    }
    const folva::IntensityAxis axis = folva::intensity_axis(plot.maximum, scale);
    std::vector<std::pair<long, long>> vertices;
    ASSERT_TRUE(folva_test::path_vertices(folva::scan_path_data(plot, axis, 300), &vertices));
    // Each column's rows once, the columns from left to right.
    std::map<long, std::set<long>> expected;
    std::size_t count = 0;
    for (std::size_t c = 0; c < plot.columns.size(); ++c) {
      const PlotColumn& column = plot.columns[c];
      if (column.low > column.high) continue;
      for (const std::uint32_t v : {column.low, column.high}) {
        expected[static_cast<long>(c)].insert(300 - std::lround(folva::axis_share(axis, v) * 300));
      }
      count += expected[static_cast<long>(c)].size();
    }
    std::map<long, std::set<long>> seen;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      seen[vertices[i].first].insert(vertices[i].second);
      if (i > 0) {
        EXPECT_LE(vertices[i - 1].first, vertices[i].first);
      }
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(vertices.size(), count);
  }
}

TEST(Svg, AxesLeaveHeadroomAndTheRootScaleIsTheSample) {
  for (const std::uint32_t maximum : {1u, 3u, 1000u, 16776704u}) {
    const folva::IntensityAxis linear = folva::intensity_axis(maximum, folva::PlotScale::kLinear);
    const folva::IntensityAxis root = folva::intensity_axis(maximum, folva::PlotScale::kSquareRoot);
    EXPECT_NEAR(folva::axis_share(linear, maximum), 1 / 1.05, 1e-12);
    EXPECT_NEAR(folva::axis_share(root, maximum), 1 / 1.05, 1e-12);
    EXPECT_EQ(folva::axis_share(linear, 0), 0.0);
    EXPECT_EQ(folva::axis_share(root, 0), 0.0);
  }
  // On the square-root scale a sample's intensity stands at s/16: twice
  // the sample, twice the height.
  const folva::IntensityAxis root =
      folva::intensity_axis(folva::line_intensity(65535), folva::PlotScale::kSquareRoot);
  EXPECT_NEAR(folva::axis_share(root, 4096.0 * 4096.0) / folva::axis_share(root, 2048.0 * 2048.0),
              2.0, 1e-12);
  for (std::uint64_t n : {0u, 1u, 2u, 3u, 4095u, 4096u, 65535u}) {
    EXPECT_EQ(folva::square_root(static_cast<double>(n * n)), static_cast<double>(n));
  }
  EXPECT_NEAR(folva::square_root(2.0), 1.4142135623730951, 1e-15);
  EXPECT_NEAR(folva::square_root(0.25), 0.5, 1e-15);
  EXPECT_EQ(folva::square_root(-1.0), 0.0);
}

// The rows of a plot take the root of each intensity from intensity_root:
// it must give square_root's double for every intensity a sample can have,
// or a row could move by one where the product lands on a half.
TEST(Svg, IntensityRootIsSquareRootForEveryIntensity) {
  std::uint32_t differing = 0;
  for (std::uint32_t s = 0; s <= 65535; ++s) {
    const std::uint32_t intensity = folva::line_intensity(static_cast<std::uint16_t>(s));
    if (folva::intensity_root(intensity) != folva::square_root(intensity)) ++differing;
  }
  EXPECT_EQ(differing, 0u);
  // Whole numbers that are no sample's intensity too, up to 2^24.
  for (std::uint32_t n = 1; n < (1u << 24); n += 4099) {
    EXPECT_EQ(folva::intensity_root(n), folva::square_root(n)) << n;
  }
}

}  // namespace
