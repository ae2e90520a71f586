// --help and --version: the texts of app/usage.h on standard output.
#ifndef FOLVA_APP_MODES_HELP_H_
#define FOLVA_APP_MODES_HELP_H_

#include "app/command_line.h"
#include "catalogue/catalogue.h"

namespace folva {

// --help: the usage text. Returns 0.
int run_help_mode(const CommandLine& line, const CataloguePlace& place);

// --version: the name, version, copyright and licence. Returns 0.
int run_version_mode(const CommandLine& line, const CataloguePlace& place);

}  // namespace folva

#endif  // FOLVA_APP_MODES_HELP_H_
