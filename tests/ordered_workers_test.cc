// The ordered-work engine: results told in order within the window, jobs
// taken in order one at a time, and a run stopped by a take or a result,
// on worker threads and on the calling thread alone.
#include "util/ordered_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>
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

constexpr std::size_t kNever = static_cast<std::size_t>(-1);

// take() sees the jobs in order, one at a time, each after what the take
// before it left (a running sum kept in plain variables, as a file read in
// order would be); a take or a result that returns false stops the run
// there: the jobs before a refused take are all told and nothing after it
// is, and nothing after a refused result is told nor taken beyond the
// window. With no workers the calling thread does it all.
TEST(OrderedWorkers, TakenInOrderAndStoppedByATakeOrAResult) {
  struct Case {
    std::size_t count;
    unsigned workers;
    std::size_t window;
    std::size_t refused_take;    // kNever: every take succeeds
    std::size_t refused_result;  // kNever: every result lets the run go on
  };
  const Case cases[] = {
      {300, 8, 16, kNever, kNever}, {300, 8, 16, 0, kNever},   {300, 8, 16, 1, kNever},
      {300, 8, 16, 150, kNever},    {300, 8, 16, 299, kNever}, {300, 8, 16, kNever, 0},
      {300, 8, 3, kNever, 150},     {300, 8, 16, 200, 100},    {300, 8, 16, 100, 200},
      {300, 0, 16, 150, kNever},    {300, 0, 16, kNever, 150}, {0, 8, 16, kNever, kNever},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.count) + " jobs on " + std::to_string(c.workers) +
                             ", window " + std::to_string(c.window) + ", take refused at " +
                             std::to_string(c.refused_take) + ", result at " +
                             std::to_string(c.refused_result);
    std::vector<std::size_t> taken;  // touched by take() alone
    std::size_t sum = 0;
    std::atomic<int> taking{0};
    std::atomic<bool> overlapped{false};
    std::atomic<std::size_t> most_taken{0};
    std::vector<std::size_t> sums(c.window);
    std::vector<std::size_t> told;
    folva::OrderedWork work;
    work.count = c.count;
    work.workers = c.workers;
    work.window = c.window;
    work.take = [&](std::size_t i) {
      if (taking.fetch_add(1) != 0) overlapped = true;
      taken.push_back(i);
      most_taken = i;
      const bool ok = i != c.refused_take;
      if (ok) sums[i % c.window] = sum += i;
      taking.fetch_sub(1);
      return ok;
    };
    work.job = [&](std::size_t i) { sums[i % c.window] *= 2; };
    work.done = [&](std::size_t i) {
      told.push_back(sums[i % c.window]);
      return i != c.refused_result;
    };
    folva::run_in_order(work);

    // Told: 2 * (0 + 1 + ... + i) for every i before the first refusal,
    // and the refused result itself.
    const std::size_t last_told = c.refused_take <= c.refused_result
                                      ? (c.refused_take == kNever ? c.count : c.refused_take)
                                      : c.refused_result + 1;
    std::vector<std::size_t> expected;
    for (std::size_t i = 0, s = 0; i < last_told && i < c.count; ++i)
      expected.push_back(2 * (s += i));
    EXPECT_EQ(told, expected) << what;
    EXPECT_FALSE(overlapped) << what;
    for (std::size_t i = 0; i < taken.size(); ++i) ASSERT_EQ(taken[i], i) << what;
    if (c.refused_take < c.refused_result) {
      EXPECT_EQ(taken.size(), c.refused_take + 1) << what;
    } else if (c.refused_result != kNever) {
      EXPECT_LT(most_taken.load(), c.refused_result + 1 + c.window) << what;
    } else {
      EXPECT_EQ(taken.size(), c.count) << what;
    }
  }
}

}  // namespace
