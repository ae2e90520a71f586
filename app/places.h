// Where a catalogue of the command line is and where its tables go: the
// working directory (after -C) or a directory of a tree, with the output
// directory of -o, as opened and as the messages show them.
#ifndef FOLVA_APP_PLACES_H_
#define FOLVA_APP_PLACES_H_

#include <string>

#include "app/command_line.h"
#include "catalogue/catalogue.h"
#include "util/messages.h"

namespace folva {

// The place of the catalogue in `directory` ("" for the working directory),
// which lies at `relative` below its tree's root ("" outside a tree): its
// tables go to the same directory, or with -o to the output directory
// joined with `relative`. The directories are shown joined to -C's as
// given. With `writes`, an output directory that is missing is made, and
// false is returned after printing why it could not be to `errors`.
bool catalogue_place(const CommandLine& line, const std::string& directory,
                     const std::string& relative, bool writes, const Messages& errors,
                     CataloguePlace* place);

// Makes the output directory of a place whose tables go apart from its
// catalogue (-o), if missing, and finds whether it is the catalogue's own
// directory after all; false after printing to `errors` why it could not
// be made. A place that writes beside its catalogue is left as it is.
bool make_output_directory(const Messages& errors, CataloguePlace* place);

// The Messages of a catalogue's failures: `errors`, naming the place's
// directory as shown in `shown` (printable_name of it, kept by the caller)
// unless that is the working directory.
Messages place_messages(const Messages& errors, const CataloguePlace& place,
                        const std::string& shown);

}  // namespace folva

#endif  // FOLVA_APP_PLACES_H_
