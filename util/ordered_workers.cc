#include "util/ordered_workers.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "util/threads.h"

namespace folva {

void run_in_order(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& job,
                  const std::function<void(std::size_t)>& done) {
  std::mutex mutex;
  std::condition_variable finished_one;
  std::vector<bool> finished(count, false);
  std::size_t next = 0;

  auto work = [&] {
    for (;;) {
      std::size_t i = 0;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (next == count) return;
        i = next++;
      }
      job(i);
      {
        std::lock_guard<std::mutex> lock(mutex);
        finished[i] = true;
      }
      finished_one.notify_one();
    }
  };
  std::vector<std::thread> threads;
  if (start_threads(workers, work, &threads) == 0) {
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
      finished_one.wait(lock, [&] { return static_cast<bool>(finished[i]); });
    }
    done(i);
  }
  join_threads(&threads);
}

}  // namespace folva
