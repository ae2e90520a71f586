/*
 * Reads the catalogue, checks it for entries if asked, resolves the ranges and makes the output
 * directory, stopping at the first step that fails.
 */
#include "run/named_entries.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "run/places.h"
#include "util/messages.h"
#include "util/text.h"

namespace folva {

EntriesRead read_named_entries(const std::vector<EntryRange>& ranges,
                               const NamedEntriesOptions& options, Catalogue* catalogue,
                               std::vector<int>* numbers, std::string* usage_error) {
  // Must outlive `errors`, which holds only a pointer into this string.
  const std::string shown = printable_path(catalogue->place.shown);
  const Messages errors = place_messages({stderr, kLineEnd}, catalogue->place, shown);
  const Failure read = read_catalogue(catalogue);
  if (!read.ok()) {
    print_failure(errors, read);
    return EntriesRead::kFailed;
  }
  // Comes before the ranges: with 0 entries, an empty list would otherwise succeed with no
  // numbers, and entry 1 would be a usage error.
  if (options.need_entries && catalogue->entries < 1) {
    print_failure(errors, make_failure(FailureKind::kNoEntries, kIndexFileName));
    return EntriesRead::kFailed;
  }
  if (!resolve_entries(ranges, catalogue->entries, numbers, usage_error)) {
    return EntriesRead::kUsageError;
  }
  // Gets plain messages, since it adds the catalogue's directory itself; if it fails, *numbers is
  // already filled.
  if (options.make_output_directory &&
      !make_output_directory({stderr, kLineEnd}, &catalogue->place)) {
    return EntriesRead::kFailed;
  }
  return EntriesRead::kRead;
}

}  // namespace folva
