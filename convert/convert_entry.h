// One entry of a catalogue becomes its table: the one conversion that the
// dialogue and every command-line mode call.
#ifndef FOLVA_CONVERT_CONVERT_ENTRY_H_
#define FOLVA_CONVERT_CONVERT_ENTRY_H_

#include <cstdint>
#include <string>

#include "catalogue/catalogue.h"
#include "convert/table_format.h"
#include "util/failure.h"
#include "util/messages.h"

namespace folva {

// Converts entry `number` (1 to catalogue.entries) into its table in the
// format `table` chooses, NAME.txt for the classic (NAME.xy, NAME.xye,
// NAME.csv for the others), reading the data file in the catalogue's
// directory and writing the table in its output directory
// (catalogue.place). The table is written to a temporary file that
// replaces the older one only when complete, so that a failure or an
// interruption leaves the older table as it was; beside the catalogue, a
// table name that is one of the catalogue's own files is refused. With `progress` (the dialogue's
// output) " Converting Data ..." is printed there once the table is
// started. Returns no failure with the table's line count in *lines, or
// what failed, which the caller prints.
Failure convert_entry(const Catalogue& catalogue, int number, const TableChoice& table,
                      const Messages* progress, std::uint64_t* lines);

// True when the table `table_name` in the catalogue's output directory is
// one of the catalogue's own files, so that convert_entry refuses to write
// it: by name or by identity beside the catalogue, by identity elsewhere,
// and by name or identity one of the files of the catalogue that the output
// directory holds, if any.
bool table_is_catalogue_file(const Catalogue& catalogue, const std::string& table_name);

}  // namespace folva

#endif  // FOLVA_CONVERT_CONVERT_ENTRY_H_
