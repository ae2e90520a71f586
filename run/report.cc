#include "run/report.h"

#include <cstdio>

#include "util/text.h"

namespace folva {
namespace {

// A string as JSON writes it: the name escaped as --list shows it (ASCII
// alone, bytes outside it as \xHH), then the quote and the backslash of
// those escapes escaped for JSON.
std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (const char c : printable_name(text)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A path with one kind of separator, '/', which every system takes.
std::string one_separator(std::string path) {
  if (kDirectorySeparator[0] != '/') {
    for (char& c : path) {
      if (c == kDirectorySeparator[0]) c = '/';
    }
  }
  return path;
}

const char* status_word(TableStatus status) {
  switch (status) {
    case TableStatus::kWritten:
      return "written";
    case TableStatus::kUpToDate:
      return "up to date";
    case TableStatus::kFailed:
      return "failed";
  }
  return "";
}

// The failure's sentence without its first word ("Error:"), or the words
// told when the failure is not known apart from them.
std::string failure_sentence(const TableRecord& record) {
  std::string text = record.failure != nullptr && !record.failure->ok()
                         ? failure_text(*record.failure)
                         : record.words;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Every failure's sentence begins with this word and a space.
  static const char kError[] = "Error:";
  if (text.compare(0, sizeof kError - 1, kError) == 0) text.erase(0, sizeof kError);
  return text;
}

bool write_line(Report* report, const std::string& line) {
  const std::string whole = line + "\n";
  if (report->to_standard_output) {
    return std::fputs(whole.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  }
  return output_write(&report->file, whole.data(), whole.size());
}

}  // namespace

Failure begin_report(const std::string& path, Report* report) {
  report->ok = true;
  report->to_standard_output = path == kReportToStandardOutput;
  if (report->to_standard_output || output_begin(path.c_str(), &report->file)) {
    return make_failure(FailureKind::kNone, "");
  }
  return make_failure(FailureKind::kOpen, path, report->file.error_code);
}

std::string report_line(const TableRecord& record) {
  std::string line = "{\"catalogue\":" + json_string(one_separator(record.catalogue));
  if (record.number > 0) {
    line += ",\"entry\":" + std::to_string(record.number);
    line += ",\"data\":" + json_string(record.data_name);
    line += ",\"table\":" + json_string(one_separator(record.table));
    line += ",\"format\":" + json_string(table_format_name(record.format));
    line += ",\"points\":" + std::to_string(record.points);
  }
  line += ",\"status\":\"" + std::string(status_word(record.status)) + "\"";
  if (record.status == TableStatus::kFailed) {
    line += ",\"error\":" + json_string(failure_sentence(record));
    const int code = record.failure != nullptr ? record.failure->error_code : 0;
    if (code != 0) {
      line += ",\"reason\":" + json_string(error_reason(code));
      line += ",\"error_code\":" + std::to_string(code);
    }
  }
  return line + "}";
}

std::string report_summary_line(const BatchTally& tally, bool update) {
  std::string line = "{\"summary\":true,\"catalogues\":" + std::to_string(tally.catalogues) +
                     ",\"converted\":" + std::to_string(tally.converted);
  if (update) line += ",\"up_to_date\":" + std::to_string(tally.up_to_date);
  return line + ",\"failed\":" + std::to_string(tally.failed) + "}";
}

void add_to_report(Report* report, const TableRecord& record) {
  if (report->ok) report->ok = write_line(report, report_line(record));
}

Failure end_report(Report* report, const BatchTally& tally, bool update) {
  const bool written = report->ok && write_line(report, report_summary_line(tally, update));
  if (report->to_standard_output) {
    // main tells a standard output that could not be written.
    return make_failure(FailureKind::kNone, "");
  }
  if (written && output_commit(&report->file)) return make_failure(FailureKind::kNone, "");
  const int code = report->file.error_code;
  if (report->file.handle != -1) output_discard(&report->file);
  return make_failure(FailureKind::kWrite, report->file.target, code);
}

}  // namespace folva
