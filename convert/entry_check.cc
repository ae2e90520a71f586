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

std::string problem_message(const EntryInfo& info) {
  const char* name = info.entry.name.c_str();
  char text[256];
  switch (info.state) {
    case DataState::kNotFileName:
      std::snprintf(text, sizeof text,
                    "Error: The data name '%s' is not a file name in this directory", name);
      break;
    case DataState::kMissing:
    case DataState::kUnreadable:
      std::snprintf(text, sizeof text, "Error: Could not open the file '%s'", name);
      break;
    case DataState::kStepZero:
      std::snprintf(text, sizeof text,
                    "Error: The entry for the file '%s' has a step of 0 and never ends", name);
      break;
    case DataState::kTooShort:
      std::snprintf(text, sizeof text,
                    "Error: The file '%s' holds %llu samples, fewer than the %llu needed", name,
                    static_cast<unsigned long long>(info.samples),
                    static_cast<unsigned long long>(info.lines));
      break;
    case DataState::kOk:
      text[0] = '\0';
      break;
  }
  return text;
}

std::string read_failure_message(ConvertStatus status, const IndexEntry& entry) {
  char text[256];
  if (status == ConvertStatus::kDataShort) {
    std::snprintf(text, sizeof text,
                  "Error: The file '%s' ended before the last sample of the range",
                  entry.name.c_str());
  } else {
    std::snprintf(text, sizeof text, "Error: Could not read the file '%s'", entry.name.c_str());
  }
  return text;
}

}  // namespace folva
