// The first step of each mode that names entries, with its usage error
// told as the command line tells one.
#ifndef FOLVA_APP_MODES_NAMED_H_
#define FOLVA_APP_MODES_NAMED_H_

#include <vector>

#include "app/command_line.h"
#include "catalogue/catalogue.h"
#include "run/named_entries.h"

namespace folva {

// read_named_entries of line.ranges: 0 with the entries in *numbers, 1
// when the catalogue failed (told), kUsageStatus after telling that a
// range lies beyond the catalogue.
int read_entries_of(const CommandLine& line, const NamedEntriesOptions& needs, Catalogue* catalogue,
                    std::vector<int>* numbers);

}  // namespace folva

#endif  // FOLVA_APP_MODES_NAMED_H_
