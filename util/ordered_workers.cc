#include "util/ordered_workers.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "util/memory.h"
#include "util/threads.h"

namespace folva {

void run_in_order(const OrderedWork& work) {
  // With a take(), held by the worker taking the next job, from its number
  // to the end of take(), so that the jobs are taken one at a time and in
  // order. Without one, the workers do not queue on it for nothing.
  std::mutex taking;
  std::mutex mutex;                      // guards what follows
  std::condition_variable finished_one;  // the job to tell returned, or the run stopped
  std::condition_variable room;          // a result was told, or the run stopped
  std::vector<char> finished;
  std::size_t next = 0;          // the next job to take
  std::size_t end = work.count;  // no job from here on is taken or told
  std::size_t told = 0;          // the jobs told, counted after each turn of telling

  auto worker = [&] {
    for (;;) {
      std::unique_lock<std::mutex> take_lock(taking, std::defer_lock);
      if (work.take) take_lock.lock();
      std::size_t i = 0;
      {
        std::unique_lock<std::mutex> lock(mutex);
        room.wait(lock, [&] { return next >= end || next < told + work.window; });
        if (next >= end) return;
        i = next++;
      }
      if (work.take && !work.take(i)) {
        std::lock_guard<std::mutex> lock(mutex);
        if (i < end) end = i;
        finished_one.notify_one();
        return;
      }
      if (work.take) take_lock.unlock();
      work.job(i);
      std::lock_guard<std::mutex> lock(mutex);
      finished[i] = 1;
      // Only the job to be told next is waited for: waking the calling
      // thread for a later one would cost a switch of threads for nothing.
      if (i == told) finished_one.notify_one();
    }
  };
  std::vector<std::thread> threads;
  if (work.window == 0 || !resize_values(&finished, work.count) ||
      start_threads(work.workers, worker, &threads) == 0) {
    // No thread to hand the jobs to: the calling thread does each in turn.
    for (std::size_t i = 0; i < work.count; ++i) {
      if (work.take && !work.take(i)) break;
      work.job(i);
      if (!work.done(i)) break;
    }
    return;
  }
  // Every job finished in a row from the next one to tell is told in one
  // turn, and the room it makes given in one notification, so that a run of
  // results costs one hand-over, not one each.
  for (std::size_t i = 0;;) {
    std::size_t run_end = i;  // one past the run of finished jobs from i
    {
      std::unique_lock<std::mutex> lock(mutex);
      finished_one.wait(lock, [&] { return i >= end || finished[i] != 0; });
      if (i >= end) break;
      while (run_end < end && finished[run_end] != 0) ++run_end;
    }
    const std::size_t run_begin = i;
    bool more = true;
    while (more && i < run_end) more = work.done(i++);
    {
      std::lock_guard<std::mutex> lock(mutex);
      told = i;
      if (!more && end > told) end = told;
    }
    // Room for as many jobs as were told, for as many workers.
    if (i - run_begin > 1) {
      room.notify_all();
    } else {
      room.notify_one();
    }
  }
  // Every job up to the end was taken: the workers waiting for room see it
  // and end (with a take(), the others do once they hold `taking`).
  room.notify_all();
  join_threads(&threads);
}

void run_in_order(std::size_t count, unsigned workers, std::size_t window,
                  const std::function<void(std::size_t)>& job,
                  const std::function<void(std::size_t)>& done) {
  OrderedWork work;
  work.count = count;
  work.workers = workers;
  work.window = window;
  work.job = job;
  work.done = [&done](std::size_t i) {
    done(i);
    return true;
  };
  run_in_order(work);
}

}  // namespace folva
