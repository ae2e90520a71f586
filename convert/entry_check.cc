/*
 * Judges an entry from two findings, the count of its range and the opening of its data file.
 * inspect_entry_in gathers both and hands them to entry_info, which settles on one state;
 * data_state_word and entry_failure then put that state into a word or a failure.
 */
#include "convert/entry_check.h"

#include <utility>

#include "convert/abscissa.h"

namespace folva {

const char* data_state_word(DataState state) {
  switch (state) {
    case DataState::kOk:
      return "ok";
    case DataState::kMissing:
      return "missing";
    case DataState::kTooShort:
      return "too short";
    case DataState::kStepZero:
      return "step 0";
    case DataState::kNotFileName:
      return "not a file name";
    case DataState::kUnreadable:
      return "unreadable";
  }
  return "unreadable";
}

EntryInfo entry_info(const IndexEntry& entry, const DataFile& file, bool counted,
                     std::uint64_t points) {
  EntryInfo info;
  info.entry = entry;
  info.points = counted ? points : 0;
  info.error_code = file.error_code;
  info.state = file.state;
  if (info.state != DataState::kOk) return info;
  // Two bytes a sample, an odd last byte dropped: 2001 bytes hold 1000 samples, too few for 1001
  // points.
  info.samples = file.size / 2;
  // Tested before the size, since an uncounted range has 0 points here and would pass as kOk with
  // any file.
  if (!counted) {
    info.state = DataState::kStepZero;
  } else if (info.samples < info.points) {
    info.state = DataState::kTooShort;
  }
  return info;
}

EntryInfo inspect_entry_in(const std::string& directory, const IndexRecord& record, DataFile* file,
                           RangeCount count) {
  const IndexEntry entry = decode_entry(record);
  std::uint64_t lines = 0;
  const bool counted = count == RangeCount::kExactPoints ? count_exact_points(entry, &lines)
                                                         : count_lines(entry, &lines);
  DataFile opened = open_data_file(directory, entry.name);
  const EntryInfo info = entry_info(entry, opened, counted, lines);
  // Moved only after entry_info has read the state, size and error code from it.
  if (file != nullptr) *file = std::move(opened);
  return info;
}

Failure entry_failure(const EntryInfo& info) {
  const std::string& name = info.entry.name;
  switch (info.state) {
    case DataState::kNotFileName:
      return make_failure(FailureKind::kNotFileName, name);
    case DataState::kMissing:
    case DataState::kUnreadable:
      // Both states give kOpen, so the error code alone tells them apart.
      return make_failure(FailureKind::kOpen, name, info.error_code);
    case DataState::kStepZero:
      return make_failure(FailureKind::kStepZero, name);
    case DataState::kTooShort: {
      Failure short_file = make_failure(FailureKind::kTooFewSamples, name);
      short_file.count = info.samples;
      short_file.needed = info.points;
      return short_file;
    }
    case DataState::kOk:
      break;
  }
  return Failure();
}

}  // namespace folva
