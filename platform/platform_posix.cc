#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
