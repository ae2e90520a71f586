/*
 * Turns an entry's name into an open file with its size, or into the state that says why there is
 * none; a name that is not plain never reaches the system.
 */
#include "convert/data_file.h"

#include "platform/platform.h"

namespace folva {

DataFile open_data_file(const std::string& directory, const std::string& name) {
  DataFile file;
  if (!is_plain_file_name(name)) {
    file.state = DataState::kNotFileName;
    return file;
  }
  file.data.file = open_input(join_path(directory, name).c_str(), &file.error_code, &file.size);
  if (file.data.file == nullptr) {
    file.state = is_missing_file(file.error_code) ? DataState::kMissing : DataState::kUnreadable;
  }
  return file;
}

}  // namespace folva
