// What can be said of an entry before it is converted: whether its data
// can give a table, and the failure that a conversion would give if not.
// The listing, the page, the conversion itself and the Python module share
// these words and the one rule that decides them.
#ifndef FOLVA_CONVERT_ENTRY_CHECK_H_
#define FOLVA_CONVERT_ENTRY_CHECK_H_

#include <cstdint>
#include <string>

#include "catalogue/index_format.h"
#include "convert/data_file.h"
#include "util/failure.h"

namespace folva {

// "ok", "missing", "too short", "step 0", "not a file name", "unreadable".
const char* data_state_word(DataState state);

struct EntryInfo {
  IndexEntry entry;
  std::uint64_t points = 0;   // the range's points, a line of a table each (0 with a step of 0)
  std::uint64_t samples = 0;  // the samples the data file holds, when known
  DataState state = DataState::kOk;
  int error_code = 0;  // the system's, when the data file could not be opened
};

// The entry with what its data file `file` (open_data_file's) says of it,
// for a range of `points` points (`counted` false: a step of 0, which has
// none). The file's own state comes first, then the step, then the size:
// kTooShort when the file holds fewer samples than the range needs.
EntryInfo entry_info(const IndexEntry& entry, const DataFile& file, bool counted,
                     std::uint64_t points);

// How an entry's range is counted: as the classic table's lines (the
// abscissa summed step by step), or as the exact points start + k*step
// below the end that the other tables, the NeXus file and the Python
// module give.
enum class RangeCount { kClassicLines, kExactPoints };

// The entry of `record` with its data file in `directory` (the working
// directory when it is empty), its range counted as `count` says. The data
// file is opened for reading and closed again, or with `file` kept there,
// open when the state is kOk, for the caller to read.
EntryInfo inspect_entry_in(const std::string& directory, const IndexRecord& record,
                           DataFile* file = nullptr, RangeCount count = RangeCount::kClassicLines);

// What converting the entry would fail with for `info.state`: no failure
// for kOk.
Failure entry_failure(const EntryInfo& info);

}  // namespace folva

#endif  // FOLVA_CONVERT_ENTRY_CHECK_H_
