// Starting worker threads where the system may refuse them: a process limit
// (ulimit -u, a container's pids limit) or a lack of memory makes a thread
// fail to start, and the program then works with the threads it has, or on
// the calling thread alone, instead of ending abruptly.
#ifndef FOLVA_UTIL_THREADS_H_
#define FOLVA_UTIL_THREADS_H_

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace folva {

// Fewer jobs than this (a catalogue's small entries, the page's entries)
// are done on the calling thread: starting threads would cost more than it
// saves.
inline constexpr std::size_t kLeastJobsForThreads = 8;

// How many worker threads a pool of the program's should have: as many as
// the cores this process may run on (two where the system does not say),
// at most eight.
unsigned worker_threads();

// How many worker threads a pool that shares many catalogues should have:
// one for each core this process may run on (two where the system does
// not say). Catalogues in directories of their own do not wait for each
// other's directory updates, so the cap of worker_threads() does not hold.
unsigned core_threads();

// Starts up to `count` threads, each running work(), and appends them to
// `threads`; stops at the first the system refuses. Returns how many
// started.
unsigned start_threads(unsigned count, const std::function<void()>& work,
                       std::vector<std::thread>* threads);

// Waits for every thread in `threads` to end.
void join_threads(std::vector<std::thread>* threads);

}  // namespace folva

#endif  // FOLVA_UTIL_THREADS_H_
