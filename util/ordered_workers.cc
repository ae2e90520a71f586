#include "util/ordered_workers.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "util/memory.h"
#include "util/threads.h"

namespace folva {

void run_in_order(std::size_t count, unsigned workers, std::size_t window,
                  const std::function<void(std::size_t)>& job,
                  const std::function<void(std::size_t)>& done) {
  std::mutex mutex;
  std::condition_variable finished_one;  // a job returned
  std::condition_variable room;          // a result was taken, or the jobs are over
  std::vector<char> finished;
  std::size_t next = 0;      // the next job to start
  std::size_t reported = 0;  // the jobs whose done() has returned

  auto work = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      room.wait(lock, [&] { return next == count || next < reported + window; });
      if (next == count) return;
      const std::size_t i = next++;
      lock.unlock();
      job(i);
      lock.lock();
      finished[i] = 1;
      finished_one.notify_one();
    }
  };
  std::vector<std::thread> threads;
  if (window == 0 || !resize_values(&finished, count) ||
      start_threads(workers, work, &threads) == 0) {
    // No thread to hand the jobs to: the calling thread does each in turn.
    for (std::size_t i = 0; i < count; ++i) {
      job(i);
      done(i);
    }
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      finished_one.wait(lock, [&] { return finished[i] != 0; });
    }
    done(i);
    {
      std::lock_guard<std::mutex> lock(mutex);
      reported = i + 1;
    }
    room.notify_one();
  }
  // Every job was taken: the workers still waiting for room see it and end.
  room.notify_all();
  join_threads(&threads);
}

}  // namespace folva
