#include "convert/entry_check.h"

#include <cstdio>

#include "catalogue/catalogue.h"
#include "convert/abscissa.h"
#include "platform/platform.h"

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

EntryInfo inspect_entry(const IndexRecord& record) {
  return inspect_entry_in(std::string(), record);
}

EntryInfo inspect_entry_in(const std::string& directory, const IndexRecord& record) {
  EntryInfo info;
  info.entry = decode_entry(record);
  const bool counted = count_lines(info.entry, &info.lines);
  if (!counted) info.lines = 0;
  if (!is_plain_file_name(info.entry.name)) {
    info.state = DataState::kNotFileName;
    return info;
  }
  std::uint64_t size = 0;
  switch (inspect_file(path_in(directory, info.entry.name).c_str(), &size)) {
    case FileKind::kMissing:
      info.state = DataState::kMissing;
      return info;
    case FileKind::kOther:
      info.state = DataState::kUnreadable;
      return info;
    case FileKind::kRegular:
      break;
  }
  info.samples = size / 2;
  if (!counted) {
    info.state = DataState::kStepZero;
  } else if (info.samples < info.lines) {
    info.state = DataState::kTooShort;
  }
  return info;
}

Failure entry_failure(const EntryInfo& info) {
  const std::string& name = info.entry.name;
  switch (info.state) {
    case DataState::kNotFileName:
      return make_failure(FailureKind::kNotFileName, name);
    case DataState::kMissing:
    case DataState::kUnreadable:
      return make_failure(FailureKind::kOpen, name, info.error_code);
    case DataState::kStepZero:
      return make_failure(FailureKind::kStepZero, name);
    case DataState::kTooShort: {
      Failure short_file = make_failure(FailureKind::kTooFewSamples, name);
      short_file.count = info.samples;
      short_file.needed = info.lines;
      return short_file;
    }
    case DataState::kOk:
      break;
  }
  return Failure();
}

}  // namespace folva
