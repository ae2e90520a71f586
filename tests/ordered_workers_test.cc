// The ordered workers (util/ordered_workers): jobs on several threads,
// their results taken in order, within a window of jobs ahead.
#include "util/ordered_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

namespace {

// The jobs run on the workers, their results are taken in order, and no
// job starts before the result `window` places before it was taken, for
// windows of one and more, more jobs than workers and the other way round.
TEST(OrderedWorkers, ResultsInOrderWithinTheWindow) {
  struct Case {
    std::size_t count;
    unsigned workers;
    std::size_t window;
  };
  for (const Case& c : {Case{200, 8, 1}, Case{200, 8, 5}, Case{3, 8, 64}, Case{50, 1, 2}}) {
    std::atomic<std::size_t> taken{0};
    std::atomic<bool> too_early{false};
    std::vector<std::size_t> slots(c.window);
    std::vector<std::size_t> order;
    folva::run_in_order(
        c.count, c.workers, c.window,
        [&](std::size_t i) {
          if (i >= taken.load() + c.window) too_early = true;
          slots[i % c.window] = i * i;
        },
        [&](std::size_t i) {
          order.push_back(slots[i % c.window]);
          taken = i + 1;
        });
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < c.count; ++i) expected.push_back(i * i);
    EXPECT_EQ(order, expected) << c.count << " jobs, window " << c.window;
    EXPECT_FALSE(too_early) << c.count << " jobs, window " << c.window;
  }
}

}  // namespace
