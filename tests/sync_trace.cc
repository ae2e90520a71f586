// Loaded into the program with LD_PRELOAD: records, one line each, the
// calls that make a table durable and give it its name, in their order, in
// the file that FOLVA_SYNC_LOG names: "fsync file", "fsync directory",
// "link", "rename". With FOLVA_SYNC_PATHS set, "mkdir" too, and each line
// names its path (a flushed directory's as /proc/self/fd shows it). Each
// call is then made as the program asked.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Declared here rather than through <unistd.h> and <stdio.h>: glibc marks
// its functions `noexcept` (__THROW), and a definition that differs from
// that header's declaration does not compile, while the dynamic linker
// needs only the symbol's name.
extern "C" long syscall(long number, ...);

namespace {

bool with_paths() { return std::getenv("FOLVA_SYNC_PATHS") != nullptr; }

void record(const char* line, const char* about = nullptr) {
  const char* path = std::getenv("FOLVA_SYNC_LOG");
  if (path == nullptr) return;
  const long fd =
      syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  syscall(SYS_write, fd, line, std::strlen(line));
  if (about != nullptr && with_paths()) {
    syscall(SYS_write, fd, " ", 1);
    syscall(SYS_write, fd, about, std::strlen(about));
  }
  syscall(SYS_write, fd, "\n", 1);
  syscall(SYS_close, fd);
}

}  // namespace

extern "C" int fsync(int fd) {
  struct stat info;
  const bool directory = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  char name[4096] = "";
  if (directory) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const long got = syscall(SYS_readlinkat, AT_FDCWD, link, name, sizeof name - 1);
    name[got > 0 ? got : 0] = '\0';
  }
  record(directory ? "fsync directory" : "fsync file", directory ? name : nullptr);
  return static_cast<int>(syscall(SYS_fsync, fd));
}

// glibc declares mkdir `noexcept` in <sys/stat.h>, included above.
extern "C" int mkdir(const char* path, mode_t mode) noexcept {
  if (with_paths()) record("mkdir", path);
  return static_cast<int>(syscall(SYS_mkdirat, AT_FDCWD, path, mode));
}

extern "C" int rename(const char* from, const char* to) {
  record("rename");
  return static_cast<int>(syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

extern "C" int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  record("link");
  return static_cast<int>(syscall(SYS_linkat, from_dir, from, to_dir, to, flags));
}
