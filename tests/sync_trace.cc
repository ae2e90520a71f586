// Loaded into the program with LD_PRELOAD: records, one line each, the
// calls that make a table durable and give it its name, in their order, in
// the file that FOLVA_SYNC_LOG names: "fsync file", "fsync directory",
// "link", "rename". Each call is then made as the program asked.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cstdlib>
#include <cstring>

// Declared here rather than through <unistd.h> and <stdio.h>: glibc marks
// its functions `noexcept` (__THROW), and a definition that differs from
// that header's declaration does not compile, while the dynamic linker
// needs only the symbol's name.
extern "C" long syscall(long number, ...);

namespace {

void record(const char* line) {
  const char* path = std::getenv("FOLVA_SYNC_LOG");
  if (path == nullptr) return;
  const long fd =
      syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  syscall(SYS_write, fd, line, std::strlen(line));
  syscall(SYS_write, fd, "\n", 1);
  syscall(SYS_close, fd);
}

}  // namespace

extern "C" int fsync(int fd) {
  struct stat info;
  const bool directory = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  record(directory ? "fsync directory" : "fsync file");
  return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to) {
  record("rename");
  return static_cast<int>(syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

extern "C" int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  record("link");
  return static_cast<int>(syscall(SYS_linkat, from_dir, from, to_dir, to, flags));
}
