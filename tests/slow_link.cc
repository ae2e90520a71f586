// Loaded into the program with LD_PRELOAD: each linkat, by which a new
// table takes its name, waits 10 ms first, one at a time whatever the
// threads, so that a small tree takes long enough (over a second for 120
// tables) for the status line of a terminal to show.
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

namespace {
pthread_mutex_t one_at_a_time = PTHREAD_MUTEX_INITIALIZER;
}  // namespace

// Declared here rather than through <unistd.h>, whose declaration is
// `noexcept` (__THROW); the dynamic linker needs only the symbol's name.
extern "C" int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  using Linkat = int (*)(int, const char*, int, const char*, int);
  static const auto real = reinterpret_cast<Linkat>(dlsym(RTLD_NEXT, "linkat"));
  const timespec pause = {0, 10 * 1000 * 1000};
  pthread_mutex_lock(&one_at_a_time);
  nanosleep(&pause, nullptr);
  pthread_mutex_unlock(&one_at_a_time);
  return real(from_dir, from, to_dir, to, flags);
}
