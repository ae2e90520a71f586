// Independent jobs run on a few threads, their results taken in order: the
// page's entries are read and drawn several at once, and still written in
// the order they were named, each as soon as it and all before it are done;
// a large scan's chunks are read in order, formatted several at once and
// written in order.
//
// The batch's conversion of catalogue after catalogue (convert_catalogues)
// keeps a scheduler of its own, as it needs what this engine is built
// without: its jobs come one at a time from catalogues read on the calling
// thread, so their count is not known ahead and its window is bounded in
// catalogues as well as in jobs; a free worker takes the next job of the
// catalogue that the fewest workers are on, not the next in order, so that
// new files in one directory do not wait for each other; an entry that
// converts in threads of its own, or writes a table an earlier one writes
// too, is a barrier that the calling thread converts with nothing else
// running; and the calling thread wakes on a timer for the status line.
// Here that would be a job source, a picking hook, a barrier test and a
// timed wait, and the per-job state behind them, which neither the page
// nor the large scan needs.
#ifndef FOLVA_UTIL_ORDERED_WORKERS_H_
#define FOLVA_UTIL_ORDERED_WORKERS_H_

#include <cstddef>
#include <functional>

namespace folva {

// The jobs [0, count) and what is done with each.
//
// Each job goes through take(i) (optional), job(i) and done(i):
//
//   waiting --take(i), on the worker that takes it, in order--> taken
//     --job(i), on that worker, beside other jobs--> finished
//     --done(i), on the calling thread, in order--> told
//
// - The workers take the jobs in increasing order, one at a time: take(i)
//   returns before take(i + 1) begins, and whatever take(i) changed is
//   seen by take(i + 1), so that it can read a file in order.
// - No job is taken before done(i - window) has returned, so that at most
//   `window` jobs are between taken and told (a job may keep its result in
//   slot i % window).
// - take(i) returning false stops the run before job i: it is neither
//   worked on nor told, nor is any later one; the jobs before it are.
//   done(i) returning false stops the run after job i: no later job is
//   taken or told (the ones already taken finish and are left).
//
// The jobs must not touch what another job or done() uses.
struct OrderedWork {
  std::size_t count = 0;
  unsigned workers = 0;
  std::size_t window = 0;
  std::function<bool(std::size_t)> take;  // may be empty: every job is taken
  std::function<void(std::size_t)> job;
  std::function<bool(std::size_t)> done;
};

// Runs `work` on up to work.workers threads and the calling thread. Where
// the system starts fewer threads, the jobs share those; where it starts
// none, or the memory to follow the jobs is refused, the calling thread
// takes, works on and tells each job in turn.
void run_in_order(const OrderedWork& work);

// The same for jobs that never stop the run: job(i) for every i in
// [0, count), done(i) for each in order.
void run_in_order(std::size_t count, unsigned workers, std::size_t window,
                  const std::function<void(std::size_t)>& job,
                  const std::function<void(std::size_t)>& done);

}  // namespace folva

#endif  // FOLVA_UTIL_ORDERED_WORKERS_H_
