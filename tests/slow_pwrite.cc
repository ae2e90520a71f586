// Loaded into the program with LD_PRELOAD: each pwrite, by which the NeXus
// file is written, waits 20 ms first, so that a scan of a few megabytes
// takes long enough for a signal to come while it is written.
#include <dlfcn.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>

// Declared here rather than through <unistd.h>, whose declaration is
// `noexcept` (__THROW); the dynamic linker needs only the symbol's name.
extern "C" ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) {
  using Pwrite = ssize_t (*)(int, const void*, std::size_t, off_t);
  static const auto real = reinterpret_cast<Pwrite>(dlsym(RTLD_NEXT, "pwrite"));
  const timespec pause = {0, 20 * 1000 * 1000};
  nanosleep(&pause, nullptr);
  return real(fd, data, size, offset);
}
