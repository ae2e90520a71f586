#include "driver/threads.h"

#include <system_error>

namespace folva {

unsigned start_threads(unsigned count, const std::function<void()>& work,
                       std::vector<std::thread>* threads) {
  unsigned started = 0;
  for (; started < count; ++started) {
    // std::thread reports a thread the system refuses only by throwing;
    // this is the one place that it is caught, and it becomes a count.
    try {
      threads->emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  return started;
}

void join_threads(std::vector<std::thread>* threads) {
  for (std::thread& thread : *threads) thread.join();
  threads->clear();
}

}  // namespace folva
