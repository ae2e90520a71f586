// --nexus: the catalogue, or the entries named, as the NeXus file
// INDEX.nxs (view/nexus.h), in builds with HDF5; in others the option is
// a usage error that says so.
#ifndef FOLVA_APP_MODES_NEXUS_H_
#define FOLVA_APP_MODES_NEXUS_H_

#include <vector>

#include "app/command_line.h"
#include "app/modes.h"
#include "catalogue/catalogue.h"

namespace folva {

// The mode's lines in --help, which say so in a build without HDF5.
extern const char* const kNexusHelp;

// Why --nexus cannot run in this build (the usage error), or nullptr in a
// build with HDF5.
extern const UnbuiltMode kNexusUnbuilt;

// --nexus: reads INDEX, resolves line.ranges (every entry when empty) and
// writes INDEX.nxs in the output directory. Returns 0, 1 when INDEX could
// not be read, the file not written or an entry failed (the file is
// written without it), or kUsageStatus when a range lies beyond the
// catalogue.
int run_nexus_mode(const CommandLine& line, const CataloguePlace& place);

// --nexus --tree: the NeXus file of one catalogue of the tree.
int show_nexus(const CommandLine& line, const Catalogue& catalogue, const std::vector<int>& numbers,
               unsigned long shown);

// --nexus --tree's closing line: "N catalogues, M NeXus files written, F
// failed".
void nexus_tree_summary(unsigned long catalogues, unsigned long shown, unsigned long failed);

}  // namespace folva

#endif  // FOLVA_APP_MODES_NEXUS_H_
