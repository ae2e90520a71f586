#include "app/modes/named.h"

#include <cstdio>
#include <string>

#include "app/usage.h"
#include "platform/platform.h"

namespace folva {

int read_entries_of(const CommandLine& line, const NamedEntriesOptions& needs, Catalogue* catalogue,
                    std::vector<int>* numbers) {
  std::string usage_error;
  switch (read_named_entries(line.ranges, needs, catalogue, numbers, &usage_error)) {
    case EntriesRead::kRead:
      return 0;
    case EntriesRead::kFailed:
      return 1;
    case EntriesRead::kUsageError:
      break;
  }
  print_usage_error(stderr, usage_error, kLineEnd);
  return kUsageStatus;
}

}  // namespace folva
