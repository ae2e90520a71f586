// The classic dialogue: the banner and the listing of the catalogue, the
// prompt for an entry number, and the conversion of the chosen entry, all
// on the console's streams.
#ifndef FOLVA_APP_MODES_DIALOGUE_H_
#define FOLVA_APP_MODES_DIALOGUE_H_

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "catalogue/catalogue.h"

namespace folva {

// How the dialogue, its messages and the closing prompt end their lines,
// on every system.
inline constexpr char kDialogueLineEnd[] = "\r\n";

// Writes the banner, the total line and the listing of `names` (the raw
// 8-byte name fields of entries 1, 2, ...), five entries to a line, with
// `entries` as the total (the record count minus 1, -1 for a count of 0).
void print_listing(std::FILE* out, long entries, const std::vector<std::string>& names);

// The whole dialogue: reads the catalogue into *catalogue, prints the banner
// and the listing to `out`, and asks on `out` for an entry number read from
// `in` until one in range is given. Returns 0 with the number in *number,
// or 1 after printing an error message.
int select_entry(std::FILE* in, std::FILE* out, Catalogue* catalogue, int* number);

// The whole job: the dialogue on `in` and `out` for the catalogue at
// `place`, then the conversion of the chosen entry. Returns the exit
// status, 0 after a completed conversion and 1 after a failure, whose
// message has been printed to `out`.
int run_dialogue(std::FILE* in, std::FILE* out, const CataloguePlace& place);

// The mode without arguments (or with only where to work): the dialogue on
// standard input and output, then the closing prompt on a console.
int run_dialogue_mode(const CommandLine& line, const CataloguePlace& place);

}  // namespace folva

#endif  // FOLVA_APP_MODES_DIALOGUE_H_
