/*
 * Loads a catalogue and turns the entry ranges into numbers, in the order reading, entry check,
 * ranges, output directory, and returns at the first failure.
 */
#include "app/named_entries.h"

#include <cstdio>
#include <string>

#include "app/places.h"
#include "app/usage.h"
#include "platform/platform.h"
#include "util/messages.h"
#include "util/text.h"

namespace folva {

int read_named_entries(const std::vector<EntryRange>& ranges, bool need_entries, bool writes,
                       Catalogue* catalogue, std::vector<int>* numbers) {
  const std::string shown = printable_name(catalogue->place.shown);
  const Messages errors = place_messages({stderr, kLineEnd}, catalogue->place, shown);
  const Failure read = read_catalogue(catalogue);
  if (!read.ok()) {
    print_failure(errors, read);
    return 1;
  }
  // Checked before the ranges, so that an empty catalogue is told as a failure with status 1 and
  // not as a usage error.
  if (need_entries && catalogue->entries < 1) {
    print_failure(errors, make_failure(FailureKind::kNoEntries, kIndexFileName));
    return 1;
  }
  std::string error;
  if (!resolve_entries(ranges, catalogue->entries, numbers, &error)) {
    print_usage_error(stderr, error, kLineEnd);
    return kUsageStatus;
  }
  // Works on the place inside *catalogue, so callers go on with that one and not with their own
  // copy.
  if (writes && !make_output_directory({stderr, kLineEnd}, &catalogue->place)) return 1;
  return 0;
}

}  // namespace folva
