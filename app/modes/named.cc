/*
 * Shared steps of the modes that work on named entries: reading the catalogue with the chosen
 * numbers, checking whether an output file can stay as it is, and running a mode that handles the
 * catalogue as a whole through its ShowCatalogue function.
 */
#include "app/modes/named.h"

#include <cstdio>
#include <string>

#include "app/usage.h"
#include "platform/platform.h"
#include "run/places.h"
#include "util/messages.h"
#include "util/text.h"

namespace folva {

int read_entries_of(const CommandLine& line, const NamedEntriesOptions& needs, Catalogue* catalogue,
                    std::vector<int>* numbers) {
  std::string usage_error;
  // kFailed returns without printing here, while a usage error leaves the switch to be printed
  // below.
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

bool file_left_current(const CommandLine& line, const Catalogue& catalogue,
                       const std::vector<int>& numbers, const char* name) {
  if (!line.update) return false;
  // The check uses output_directory, while the message names the file under shown_output.
  const std::string file = join_path(catalogue.place.output_directory, name);
  if (!file_is_current(catalogue, numbers, file)) return false;
  print_sentence({stdout, kLineEnd}, Sentence::kFileUpToDate,
                 {printable_path(join_path(catalogue.place.shown_output, name))});
  return true;
}

int run_file_mode(const CommandLine& line, const CataloguePlace& place, ShowCatalogue show) {
  Catalogue catalogue;
  catalogue.place = place;
  std::vector<int> numbers;
  NamedEntriesOptions needs;
  needs.make_output_directory = true;
  const int status = read_entries_of(line, needs, &catalogue, &numbers);
  if (status != 0) return status;
  // The 0 says that no catalogue came before, so show treats this one as the first of a tree.
  return show(line, catalogue, numbers, 0);
}

}  // namespace folva
