// Loaded into the program with LD_PRELOAD: fchmod fails with the error that
// FOLVA_CHMOD_ERRNO names, ENOSYS (a file system that keeps no permission
// bits, as FAT under FUSE answers) unless it says EPERM (one that refuses
// to set them).
#include <cerrno>
#include <cstdlib>
#include <cstring>

// Declared here rather than through <sys/stat.h>, whose declaration carries
// an exception specification that a replacement cannot repeat portably.
extern "C" int fchmod(int, unsigned int) {
  const char* name = std::getenv("FOLVA_CHMOD_ERRNO");
  errno = name != nullptr && std::strcmp(name, "EPERM") == 0 ? EPERM : ENOSYS;
  return -1;
}
