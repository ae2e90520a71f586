// Where a catalogue of the command line is and where its tables go: the
// working directory (after -C) or a directory of a tree, with the output
// directory of -o, as opened and as the messages show them.
#ifndef FOLVA_RUN_PLACES_H_
#define FOLVA_RUN_PLACES_H_

#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "platform/platform.h"
#include "util/messages.h"

namespace folva {

// Where a run works and writes.
struct PlaceOptions {
  std::string directory;         // -C DIR: where to work, as given; empty: where started
  std::string output_directory;  // -o DIR: where tables and pages go; empty: beside the data
};

// One catalogue's directory: `directory` as opened ("" for the working
// directory), which lies at `relative` below its tree's root ("" outside a
// tree).
struct CatalogueAt {
  std::string directory;
  std::string relative;
};

// Whether finding the place makes its output directory.
enum class OutputDirectory {
  kLeave,  // only named: nothing is made
  kMake,   // made if missing
};

// The place of the catalogue `at`: its tables go to the same directory, or
// with -o to the output directory joined with `at.relative`. The
// directories are shown joined to -C's as given. With OutputDirectory::kMake
// an output directory that is missing is made, and false is returned after
// printing why it could not be to `errors`.
bool catalogue_place(const PlaceOptions& options, const CatalogueAt& at, OutputDirectory output,
                     const Messages& errors, CataloguePlace* place);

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

// --update's questions. The time INDEX of the place was last written, or
// a time after every other when it cannot be looked at (then nothing is
// current).
FileTime index_time(const CataloguePlace& place);

// True when the table `table_name` of `entry` in the catalogue's output
// directory is current: a regular file of its own (not a link, which a
// table replaces), not empty, written after INDEX (`index`) and after the
// entry's data file, and not one of the catalogue's files, which the
// conversion refuses. A table that an interrupted write in place left is
// dated before its data or empty (platform/platform.h), so it is never
// current; an empty table that is complete is cheap to write again.
bool table_is_current(const Catalogue& catalogue, const IndexEntry& entry,
                      const std::string& table_name, const FileTime& index);

// True when the file `path` (a page) is a regular file of its own written
// after the catalogue's INDEX and after the data file of every entry of
// `numbers`.
bool file_is_current(const Catalogue& catalogue, const std::vector<int>& numbers,
                     const std::string& path);

}  // namespace folva

#endif  // FOLVA_RUN_PLACES_H_
