#include "util/scoped_file.h"

namespace folva {

ScopedFile::~ScopedFile() {
  if (file != nullptr) std::fclose(file);
}

}  // namespace folva
