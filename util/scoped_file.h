// A scoped handle for a C stream: the file it holds is closed when the
// handle goes out of scope, on every path out of the code that opened it.
// A handle can be moved, so that a function may open a file and return it.
#ifndef FOLVA_UTIL_SCOPED_FILE_H_
#define FOLVA_UTIL_SCOPED_FILE_H_

#include <cstdio>

namespace folva {

struct ScopedFile {
  std::FILE* file = nullptr;  // nullptr: nothing to close

  explicit ScopedFile(std::FILE* opened) : file(opened) {}
  ~ScopedFile();
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;
  // The file passes to the new handle; the old one holds none.
  ScopedFile(ScopedFile&& other) noexcept : file(other.file) { other.file = nullptr; }
  // Closes the file held, if any, and takes the other's.
  ScopedFile& operator=(ScopedFile&& other) noexcept;
};

}  // namespace folva

#endif  // FOLVA_UTIL_SCOPED_FILE_H_
