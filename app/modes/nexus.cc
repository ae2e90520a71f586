#include "app/modes/nexus.h"

#include <cstdio>
#include <string>

#include "app/modes/named.h"
#include "app/usage.h"
#include "run/places.h"
#include "util/messages.h"
#include "util/text.h"
#ifdef FOLVA_HAVE_HDF5
#include "view/nexus.h"
#endif

namespace folva {

#ifdef FOLVA_HAVE_HDF5

const char* const kNexusHelp =
    "      --nexus            write the catalogue as the NeXus (HDF5) file INDEX.nxs";
const UnbuiltMode kNexusUnbuilt = nullptr;

namespace {

// The file of the entries `numbers` of a catalogue read; 1 when it could
// not be written or an entry failed.
int nexus_catalogue(const CommandLine& line, const Catalogue& catalogue,
                    const std::vector<int>& numbers) {
  const std::string shown = printable_path(catalogue.place.shown);
  // --wavelength, the one thing of the tables' choice the file takes.
  const Wavelength wavelength = line.tables.empty() ? Wavelength() : line.tables.front().wavelength;
  NexusCounts counts;
  const bool written =
      write_nexus(catalogue, numbers, "folva " FOLVA_VERSION, wavelength,
                  place_messages({stderr, kLineEnd}, catalogue.place, shown), stdout, &counts);
  return written && counts.failed == 0 ? 0 : 1;
}

}  // namespace

int run_nexus_mode(const CommandLine& line, const CataloguePlace& place) {
  return run_file_mode(line, place, show_nexus);
}

int show_nexus(const CommandLine& line, const Catalogue& catalogue, const std::vector<int>& numbers,
               unsigned long) {
  if (file_left_current(line, catalogue, numbers, kNexusFileName)) return 0;
  return nexus_catalogue(line, catalogue, numbers);
}

#else

const char* const kNexusHelp =
    "      --nexus            write the NeXus file INDEX.nxs (not in this build: no HDF5)";

namespace {

std::string nexus_unbuilt() { return sentence_text(Sentence::kNoNexusBuild); }

}  // namespace

const UnbuiltMode kNexusUnbuilt = nexus_unbuilt;

// The parser refuses --nexus first (kNexusUnbuilt): these are never run.
int run_nexus_mode(const CommandLine&, const CataloguePlace&) {
  print_usage_error(stderr, nexus_unbuilt(), kLineEnd);
  return kUsageStatus;
}

int show_nexus(const CommandLine&, const Catalogue&, const std::vector<int>&, unsigned long) {
  return 1;
}

#endif

void nexus_tree_summary(unsigned long catalogues, unsigned long shown, unsigned long failed) {
  print_sentence({stdout, kLineEnd}, Sentence::kTreeNexus,
                 {std::to_string(catalogues), std::to_string(shown), std::to_string(failed)});
}

}  // namespace folva
