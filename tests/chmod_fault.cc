// Loaded into the program with LD_PRELOAD: fchmod fails with the error that
// FOLVA_CHMOD_ERRNO names, ENOSYS (a file system that keeps no permission
// bits, as FAT under FUSE answers) unless it says EPERM (one that refuses
// to set them).
#include <cerrno>
#include <cstdlib>
#include <cstring>

// Declared here rather than through <sys/stat.h>: glibc marks its fchmod
// `noexcept` (__THROW), and a definition that differs from that header's
// declaration does not compile, while the dynamic linker needs only the
// symbol's name.
extern "C" int fchmod(int, unsigned int) {
  const char* name = std::getenv("FOLVA_CHMOD_ERRNO");
  errno = name != nullptr && std::strcmp(name, "EPERM") == 0 ? EPERM : ENOSYS;
  return -1;
}
