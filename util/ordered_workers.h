// Independent jobs run on a few threads, their results taken in order: the
// batch converts many small entries at once, and still reports them in the
// order they were named, each as soon as it and all before it are done.
#ifndef FOLVA_UTIL_ORDERED_WORKERS_H_
#define FOLVA_UTIL_ORDERED_WORKERS_H_

#include <cstddef>
#include <functional>

namespace folva {

// Runs job(i) for every i in [0, count) on `workers` threads, which take
// the indices in increasing order, and calls done(i) on the calling thread
// for i = 0, 1, ..., each once job(i) has returned. The jobs must not touch
// what another job or done() uses. Where the system starts fewer threads,
// the jobs share those; where it starts none, the calling thread runs them.
void run_in_order(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& job,
                  const std::function<void(std::size_t)>& done);

}  // namespace folva

#endif  // FOLVA_UTIL_ORDERED_WORKERS_H_
