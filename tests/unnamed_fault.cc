// Loaded into the program with LD_PRELOAD: /proc/self/fd/ seems missing, as
// on a system without it, so the program names its temporary files
// (.NAME.txt.XXXXXX) instead of keeping them unnamed until complete. Every
// other access is answered by the system.
#include <fcntl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstring>

// Declared here rather than through <unistd.h>: glibc marks its functions
// `noexcept` (__THROW), and a definition that differs from that header's
// declaration does not compile, while the dynamic linker needs only the
// symbol's name.
extern "C" long syscall(long number, ...);

extern "C" int access(const char* path, int mode) {
  if (std::strcmp(path, "/proc/self/fd/") == 0) {
    errno = ENOENT;
    return -1;
  }
  return static_cast<int>(syscall(SYS_faccessat, AT_FDCWD, path, mode));
}
