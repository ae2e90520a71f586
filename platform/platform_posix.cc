#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>

#include "platform/platform.h"

namespace folva {

void platform_init() {}

std::FILE* open_input(const char* name) {
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return nullptr;
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

std::FILE* create_output(const char* name) { return std::fopen(name, "wb"); }

// ---- Stand-in for the replacement output (see platform.h). ----

namespace {

int descriptor(const OutputFile* file) { return static_cast<int>(file->handle); }

}  // namespace

bool output_create(const std::string& name, OutputFile* file) {
  file->name = name;
  file->temp_name = name + ".tmp";
  // A table that may not be written is not replaced either.
  struct stat target;
  if (stat(name.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return false;
  if (access(name.c_str(), W_OK) != 0 && errno != ENOENT) return false;
  const int fd = open(file->temp_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  file->handle = fd;
  return fd >= 0;
}

bool output_write(OutputFile* file, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = write(descriptor(file), data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

bool output_write_at(OutputFile* file, std::uint64_t offset, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = pwrite(descriptor(file), data, size, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    size -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  return true;
}

bool output_reserve(OutputFile* file, std::uint64_t size) {
#ifdef __linux__
  // Only where allocating extents is cheap: elsewhere (tmpfs, for one) it
  // zero-fills or is emulated by writing.
  struct statfs info;
  if (fstatfs(descriptor(file), &info) != 0) return false;
  const auto type = static_cast<unsigned long>(info.f_type);
  if (type != EXT4_SUPER_MAGIC && type != XFS_SUPER_MAGIC && type != BTRFS_SUPER_MAGIC) {
    return false;
  }
  return fallocate(descriptor(file), 0, 0, static_cast<off_t>(size)) == 0;
#else
  (void)file;
  (void)size;
  return false;
#endif
}

bool output_set_size(OutputFile* file, std::uint64_t size) {
  return ftruncate(descriptor(file), static_cast<off_t>(size)) == 0;
}

bool output_commit(OutputFile* file) {
  const bool closed = close(descriptor(file)) == 0;
  file->handle = -1;
  if (closed && std::rename(file->temp_name.c_str(), file->name.c_str()) == 0) return true;
  std::remove(file->temp_name.c_str());
  return false;
}

void output_discard(OutputFile* file) {
  if (file->handle >= 0) close(descriptor(file));
  file->handle = -1;
  std::remove(file->temp_name.c_str());
}

// ---- End of the stand-in. ----

bool regular_file_size(std::FILE* file, std::uint64_t* size) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return false;
  *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool is_plain_file_name(const std::string& name) { return name.find('/') == std::string::npos; }

bool stdout_is_console() { return isatty(STDOUT_FILENO) == 1; }

bool wait_for_console_enter(int* error_code) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error_code = errno;
    return false;
  }
  char byte = 0;
  ssize_t got = 0;
  do {
    got = read(fd, &byte, 1);
  } while (got < 0 && errno == EINTR);
  const int read_error = errno;
  close(fd);
  if (got < 0) {
    *error_code = read_error;
    return false;
  }
  return true;
}

}  // namespace folva
