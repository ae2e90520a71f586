/*
 * Two small modes that pass standard output to the usage and version printers and return 0,
 * ignoring their arguments.
 */
#include "app/modes/help.h"

#include <cstdio>

#include "app/usage.h"
#include "platform/platform.h"

namespace folva {

int run_help_mode(const CommandLine&, const CataloguePlace&) {
  print_usage(stdout, kLineEnd);
  return 0;
}

int run_version_mode(const CommandLine&, const CataloguePlace&) {
  print_version(stdout, FOLVA_VERSION, kLineEnd);
  return 0;
}

}  // namespace folva
