// An entry's scan as arrays of numbers in the caller's memory: its points
// on the exact abscissas, the checks a conversion makes before it reads,
// and the reading of the samples straight into the arrays through one
// bounded buffer. The Python module's bindings call these; nothing here
// knows of Python.
#ifndef FOLVA_PYTHON_SCAN_ARRAYS_H_
#define FOLVA_PYTHON_SCAN_ARRAYS_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "catalogue/index_format.h"
#include "convert/data_file.h"
#include "convert/entry_check.h"
#include "util/failure.h"

namespace folva {

// An entry as the module lists it: the checks of a conversion, with the
// range's points counted on the exact abscissas. The data file is opened
// and closed again, or with `file` kept there, open when the state is kOk,
// for read_scan.
EntryInfo inspect_points(const std::string& directory, const IndexRecord& record,
                         DataFile* file = nullptr);

// Where read_scan puts point k; a null array is not filled.
struct ScanArrays {
  double* x = nullptr;               // (start + k*step) / 1000
  double* y = nullptr;               // s*s / 256
  double* sigma = nullptr;           // s / 16
  std::uint16_t* samples = nullptr;  // s, as stored
};

// Why read_scan stopped. kNone: every point was read.
struct ScanFailure {
  DataState state = DataState::kOk;       // a check that failed, when not kOk
  FailureKind read = FailureKind::kNone;  // or a read that failed
  int error_code = 0;                     // the system's, where it gave one
  std::string message;                    // the program's sentence for it
  std::string path;                       // the file it names
  bool failed() const { return state != DataState::kOk || read != FailureKind::kNone; }
};

// Reads exactly info.points points from `data`, the data file that
// inspect_points opened in `directory` for `info` (state kOk, its size
// checked against the points), into the arrays, which have room for that
// many. Returns the failure, if any.
ScanFailure read_scan(const std::string& directory, const EntryInfo& info, std::FILE* data,
                      const ScanArrays& arrays);

// The failure a state found by inspect_points gives (any state but kOk).
ScanFailure state_failure(const std::string& directory, const EntryInfo& info);

}  // namespace folva

#endif  // FOLVA_PYTHON_SCAN_ARRAYS_H_
