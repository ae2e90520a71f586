#include "driver/batch.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "catalogue/catalogue.h"
#include "driver/driver.h"
#include "driver/listing.h"
#include "platform/platform.h"

namespace folva {

int convert_entries(const std::vector<EntryRange>& ranges) {
  Catalogue catalogue;
  std::vector<int> numbers;
  const int status = read_named_entries(ranges, true, &catalogue, &numbers);
  if (status != 0) return status;
  const Messages errors{stderr, kLineEnd};
  unsigned long converted = 0;
  unsigned long failed = 0;
  for (const int number : numbers) {
    std::uint64_t lines = 0;
    if (convert_entry(catalogue, number, errors, nullptr, &lines) != 0) {
      ++failed;
      continue;
    }
    ++converted;
    const IndexEntry entry = decode_entry(catalogue.records[static_cast<std::size_t>(number - 1)]);
    // The same words whatever the count, for the scripts that read them.
    std::fprintf(stdout, "%s.txt: %llu lines%s", printable_name(entry.name).c_str(),
                 static_cast<unsigned long long>(lines), kLineEnd);
    // A script watching the output learns of each table as it is finished.
    std::fflush(stdout);
  }
  if (numbers.size() > 1) {
    std::fprintf(stdout, "%lu converted, %lu failed%s", converted, failed, kLineEnd);
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace folva
