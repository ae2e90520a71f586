// The memory rule (util/memory): sizes that cannot be had are refused as
// values, and what was held stays as it was.
#include "util/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Sizes that cannot be had are refused as values, before any allocation.
TEST(Memory, SizesBeyondTheAddressSpaceAreRefused) {
  constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
  EXPECT_EQ(folva::allocate_array<std::uint64_t>(kMost / 4), nullptr);
  EXPECT_NE(folva::allocate_array<std::uint64_t>(16), nullptr);
  std::vector<int> values = {1, 2, 3};
  EXPECT_FALSE(folva::resize_values(&values, values.max_size() + 1));
  EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(folva::reserve_values(&values, values.max_size() + 1));
  EXPECT_TRUE(folva::resize_values(&values, 5));
  EXPECT_EQ(values.size(), 5u);
}

}  // namespace
