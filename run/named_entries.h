// What every command-line mode that names entries does first: the catalogue
// read and the entry arguments resolved against it.
#ifndef FOLVA_RUN_NAMED_ENTRIES_H_
#define FOLVA_RUN_NAMED_ENTRIES_H_

#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "run/entry_ranges.h"

namespace folva {

// What a mode needs of the catalogue before it begins.
struct NamedEntriesOptions {
  // A catalogue without entries is a failure, as it is in the dialogue.
  bool need_entries = false;
  // The output directory of -o is made once the entries are known to be
  // in the catalogue, so that a usage error leaves nothing behind.
  bool make_output_directory = false;
};

enum class EntriesRead {
  kRead,        // *numbers holds the entries named
  kFailed,      // INDEX could not be read, lists no entries, or -o could not be made; told
  kUsageError,  // a range lies beyond the catalogue; *usage_error says so
};

// Reads INDEX at catalogue->place into *catalogue and resolves `ranges`
// into *numbers, printing a failure of the catalogue on standard error
// (naming the catalogue's directory as shown). A usage error is not
// printed: it is returned in *usage_error for the caller to tell.
EntriesRead read_named_entries(const std::vector<EntryRange>& ranges,
                               const NamedEntriesOptions& options, Catalogue* catalogue,
                               std::vector<int>* numbers, std::string* usage_error);

}  // namespace folva

#endif  // FOLVA_RUN_NAMED_ENTRIES_H_
