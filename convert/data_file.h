// An entry's data file as every mode meets it: opened once, by its name in
// the catalogue's directory, a regular file only (a directory, a FIFO or a
// device is refused at once, never waited on), with its size as the opening
// saw it and the state it gives the entry. The conversion, the page, the
// listing and the Python module all take their answer from here, so that
// one file gives one state everywhere.
#ifndef FOLVA_CONVERT_DATA_FILE_H_
#define FOLVA_CONVERT_DATA_FILE_H_

#include <cstdint>
#include <string>

#include "util/scoped_file.h"

namespace folva {

// What an entry's data gives: a table, or the reason it cannot.
enum class DataState {
  kOk,
  kMissing,      // no file of the entry's name
  kTooShort,     // fewer samples than the range needs
  kStepZero,     // a step of 0 with a range that is not empty
  kNotFileName,  // the name holds a directory separator or names a device
  kUnreadable,   // not a regular file, or one that cannot be opened
};

// A data file as open_data_file found it.
struct DataFile {
  // kOk (the file is open), kNotFileName (nothing was opened), kMissing or
  // kUnreadable.
  DataState state = DataState::kOk;
  // The system's, when the file could not be opened (kNotRegularFile for
  // one that is not a regular file); 0 otherwise.
  int error_code = 0;
  std::uint64_t size = 0;    // in bytes, as the opening saw it
  ScopedFile data{nullptr};  // the open file, read from its start, for kOk
};

// Opens the data file `name` in `directory` (the working directory when it
// is empty) for reading. A name that is no plain file name is not opened;
// a file that is not there is kMissing, and every other refusal kUnreadable
// (the conversion tells a refusal of memory apart by the error code).
DataFile open_data_file(const std::string& directory, const std::string& name);

}  // namespace folva

#endif  // FOLVA_CONVERT_DATA_FILE_H_
