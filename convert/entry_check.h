// What can be said of an entry before it is converted: whether its data
// can give a table, and the failure that a conversion would give if not.
// The listing, the page and the conversion itself share these words.
#ifndef FOLVA_CONVERT_ENTRY_CHECK_H_
#define FOLVA_CONVERT_ENTRY_CHECK_H_

#include <cstdint>
#include <string>

#include "catalogue/index_format.h"
#include "convert/samples.h"
#include "util/failure.h"

namespace folva {

enum class DataState {
  kOk,
  kMissing,      // no file of the entry's name
  kTooShort,     // fewer samples than the range needs
  kStepZero,     // a step of 0 with a range that is not empty
  kNotFileName,  // the name holds a directory separator or names a device
  kUnreadable,   // not a regular file, or one that cannot be read
};

// "ok", "missing", "too short", "step 0", "not a file name", "unreadable".
const char* data_state_word(DataState state);

struct EntryInfo {
  IndexEntry entry;
  std::uint64_t lines = 0;    // the range's line count (0 with a step of 0)
  std::uint64_t samples = 0;  // the samples the data file holds, when known
  DataState state = DataState::kOk;
  int error_code = 0;  // the system's, when the data file could not be opened
};

// Looks at the entry's data file by name, its type and size only; opens
// nothing for writing and creates nothing.
EntryInfo inspect_entry(const IndexRecord& record);

// The same for a data file in `directory` (the working directory when it is
// empty).
EntryInfo inspect_entry_in(const std::string& directory, const IndexRecord& record);

// What converting the entry would fail with for `info.state`: no failure
// for kOk.
Failure entry_failure(const EntryInfo& info);

}  // namespace folva

#endif  // FOLVA_CONVERT_ENTRY_CHECK_H_
