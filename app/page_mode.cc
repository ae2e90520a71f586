#include "app/page_mode.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/named_entries.h"
#include "platform/platform.h"
#include "view/page.h"

namespace folva {

int page_entries(const std::vector<EntryRange>& ranges, const std::vector<TableChoice>& tables) {
  Catalogue catalogue;
  std::vector<int> numbers;
  const int status = read_named_entries(ranges, false, &catalogue, &numbers);
  if (status != 0) return status;
  std::vector<TableFormat> formats;
  for (const TableChoice& table : tables) formats.push_back(table.format);
  return write_page(catalogue, numbers, formats, working_directory_name(),
                    Messages{stderr, kLineEnd}, stdout);
}

std::string working_directory_name() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  if (error) return "";
  const std::string last = here.filename().u8string();
  return last.empty() ? here.u8string() : last;
}

}  // namespace folva
