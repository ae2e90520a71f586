#include "util/threads.h"

#include <new>
#include <system_error>

#include "platform/platform.h"
#include "util/memory.h"

namespace folva {
namespace {

// More threads than this gain nothing: the file system serialises the
// writes into the page cache and the directory's updates, which become the
// limit. Without a core count from the system, two cores are assumed.
constexpr unsigned kMostWorkers = 8;
constexpr unsigned kAssumedCores = 2;

}  // namespace

unsigned worker_threads() {
  const unsigned reported = usable_cores();
  const unsigned cores = reported != 0 ? reported : kAssumedCores;
  return cores < kMostWorkers ? cores : kMostWorkers;
}

unsigned core_threads() {
  const unsigned reported = usable_cores();
  return reported != 0 ? reported : kAssumedCores;
}

unsigned start_threads(unsigned count, const std::function<void()>& work,
                       std::vector<std::thread>* threads) {
  unsigned started = 0;
  // The workers never take an interrupting signal, so that its handler runs
  // on a thread that is not naming or writing a table's file.
  const unsigned held = hold_interruptions();
  for (; started < count; ++started) {
    // std::thread reports a thread the system refuses, or the memory for
    // it, only by throwing; this is the one place that it is caught, and it
    // becomes a count.
    const MemoryCatch catching;
    try {
      threads->emplace_back(work);
      note_threads_started(1);
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      restore_memory_reserve();
      break;
    }
  }
  release_interruptions(held);
  return started;
}

void join_threads(std::vector<std::thread>* threads) {
  for (std::thread& thread : *threads) thread.join();
  note_threads_joined(static_cast<unsigned>(threads->size()));
  threads->clear();
}

}  // namespace folva
