#include "app/named_entries.h"

#include <cstdio>
#include <string>

#include "app/usage.h"
#include "platform/platform.h"

namespace folva {

int read_named_entries(const std::vector<EntryRange>& ranges, bool need_entries,
                       Catalogue* catalogue, std::vector<int>* numbers) {
  if (read_catalogue(Messages{stderr, kLineEnd}, catalogue) != 0) return 1;
  if (need_entries && catalogue->entries < 1) {
    std::fprintf(stderr, "Error: The file '%s' lists no entries%s", kIndexFileName, kLineEnd);
    return 1;
  }
  std::string error;
  if (!resolve_entries(ranges, catalogue->entries, numbers, &error)) {
    print_usage_error(stderr, error, kLineEnd);
    return kUsageStatus;
  }
  return 0;
}

}  // namespace folva
