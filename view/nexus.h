// The catalogue as one NeXus file (HDF5): a group for each entry that can
// be read, with its facts, its exact abscissas, intensities and counting
// errors and its stored samples, written through the same replacement as
// the tables. Built only where HDF5 was found (FOLVA_HAVE_HDF5).
#ifndef FOLVA_VIEW_NEXUS_H_
#define FOLVA_VIEW_NEXUS_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "convert/table_format.h"
#include "util/messages.h"

namespace folva {

// The NeXus file's name, in the catalogue's output directory.
inline constexpr const char kNexusFileName[] = "INDEX.nxs";

// The points of an entry are written this many at a time, so that the
// memory held is the same whatever the scan's size.
inline constexpr std::size_t kNexusPiecePoints = std::size_t{1} << 16;

// What a NeXus file was written with.
struct NexusCounts {
  std::size_t written = 0;  // entries with a group
  std::size_t failed = 0;   // entries listed in @failed_entries
};

// Writes the NeXus file of the entries `numbers` (each 1 to
// catalogue.entries, in that order; every entry when empty) in the
// catalogue's output directory: written to a temporary file beside it,
// renamed into place when complete (an older file stays as it was after a
// failure), refused where its name is one of the catalogue's files. An
// entry that cannot be read gets no group; it is listed in the root's
// @failed_entries and its failure printed to `errors`. `creator` is the
// program and its version; `wavelength`, when known, goes into each
// entry's instrument/monochromator. Prints "INDEX.nxs: N entries" and kLineEnd to
// `out` and returns true with the counts, or returns false after printing
// why the file could not be written to `errors`.
bool write_nexus(const Catalogue& catalogue, const std::vector<int>& numbers,
                 const std::string& creator, const Wavelength& wavelength, const Messages& errors,
                 std::FILE* out, NexusCounts* counts);

}  // namespace folva

#endif  // FOLVA_VIEW_NEXUS_H_
