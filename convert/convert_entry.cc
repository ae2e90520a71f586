#include "convert/convert_entry.h"

#include <cstdio>
#include <string>

#include "convert/convert_scan.h"
#include "convert/entry_check.h"
#include "platform/platform.h"

namespace folva {
namespace {

// Prints the message for a state found before anything was written.
int refuse(const EntryInfo& info, const Messages& errors) {
  print_message(errors, "%s", problem_message(info).c_str());
  return 1;
}

}  // namespace

int convert_entry(const Catalogue& catalogue, int number, const TableChoice& table,
                  const Messages& errors, std::FILE* progress, std::uint64_t* lines) {
  EntryInfo info;
  info.entry = catalogue_entry(catalogue, number);
  const IndexEntry& entry = info.entry;
  const std::string& data_name = entry.name;
  if (!is_plain_file_name(data_name)) {
    info.state = DataState::kNotFileName;
    return refuse(info, errors);
  }
  const std::string text_name = data_name + table_extension(table.format);
  if (is_catalogue_file(catalogue, text_name)) {
    print_message(errors, "Error: The file '%s' is listed in '%s' and is not overwritten",
                  text_name.c_str(), kIndexFileName);
    return 1;
  }

  std::FILE* data = open_input(data_name.c_str());
  if (data == nullptr) {
    info.state = DataState::kMissing;
    return refuse(info, errors);
  }
  if (!table_lines(entry, table.format, &info.lines)) {
    info.state = DataState::kStepZero;
    std::fclose(data);
    return refuse(info, errors);
  }
  std::uint64_t size = 0;
  if (regular_file_size(data, &size) && size / 2 < info.lines) {
    info.samples = size / 2;
    info.state = DataState::kTooShort;
    std::fclose(data);
    return refuse(info, errors);
  }

  OutputFile text;
  if (!output_begin(text_name.c_str(), &text)) {
    print_message(errors, "Error: Could not open the file '%s'", text_name.c_str());
    std::fclose(data);
    return 1;
  }
  if (progress != nullptr) {
    std::fputs(" Converting Data ...\r\n", progress);
    std::fflush(progress);
  }
  TableLayout layout;
  layout.format = table.format;
  layout.header = table_header(table, entry, number, info.lines);
  const ConvertStatus status = convert_scan(entry, info.lines, data, &text, layout);
  std::fclose(data);
  if (status != ConvertStatus::kDone) output_discard(&text);
  switch (status) {
    case ConvertStatus::kDone:
      break;
    case ConvertStatus::kDataShort:
    case ConvertStatus::kDataReadError:
      print_message(errors, "%s", read_failure_message(status, entry).c_str());
      return 1;
    case ConvertStatus::kWriteError:
      print_message(errors, "Error: Could not write the file '%s'", text_name.c_str());
      return 1;
  }
  if (!output_commit(&text)) {
    print_message(errors, "Error: Could not write the file '%s'", text_name.c_str());
    return 1;
  }
  *lines = info.lines;
  return 0;
}

}  // namespace folva
