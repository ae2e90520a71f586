// Independent jobs run on a few threads, their results taken in order: the
// page's entries are read and drawn several at once, and still written in
// the order they were named, each as soon as it and all before it are done.
#ifndef FOLVA_UTIL_ORDERED_WORKERS_H_
#define FOLVA_UTIL_ORDERED_WORKERS_H_

#include <cstddef>
#include <functional>

namespace folva {

// Runs job(i) for every i in [0, count) on `workers` threads, which take
// the indices in increasing order, and calls done(i) on the calling thread
// for i = 0, 1, ..., each once job(i) has returned. No job(i) starts before
// done(i - window) has returned, so that at most `window` results wait at
// once (a job may keep its result in slot i % window). The jobs must not
// touch what another job or done() uses. Where the system starts fewer
// threads, the jobs share those; where it starts none, or the memory to
// follow the jobs is refused, the calling thread runs them in turn.
void run_in_order(std::size_t count, unsigned workers, std::size_t window,
                  const std::function<void(std::size_t)>& job,
                  const std::function<void(std::size_t)>& done);

}  // namespace folva

#endif  // FOLVA_UTIL_ORDERED_WORKERS_H_
