/*
 * Closes the held stream on destruction or replacement; moving empties the source, so one handle
 * closes it.
 */
#include "util/scoped_file.h"

namespace folva {

ScopedFile::~ScopedFile() {
  if (file != nullptr) std::fclose(file);
}

ScopedFile& ScopedFile::operator=(ScopedFile&& other) noexcept {
  if (this != &other) {
    if (file != nullptr) std::fclose(file);
    file = other.file;
    other.file = nullptr;
  }
  return *this;
}

}  // namespace folva
