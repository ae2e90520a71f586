// --html: the catalogue, or the entries named, as the page INDEX.html.
#ifndef FOLVA_APP_MODES_PAGE_H_
#define FOLVA_APP_MODES_PAGE_H_

#include <string>
#include <vector>

#include "app/command_line.h"
#include "catalogue/catalogue.h"

namespace folva {

// --html: reads INDEX, resolves line.ranges (every entry when empty) and
// writes the page with the working directory's name as its title, naming
// each entry's tables in the formats of line.tables (--format). Returns 0,
// 1 when INDEX could not be read or the page not written, or kUsageStatus
// when a range lies beyond the catalogue.
int run_page_mode(const CommandLine& line, const CataloguePlace& place);

// --html --tree: the page of one catalogue of the tree.
int show_page(const CommandLine& line, const Catalogue& catalogue, const std::vector<int>& numbers,
              unsigned long shown);

// --html --tree's closing line: "N catalogues, M pages written, F failed".
void page_tree_summary(unsigned long catalogues, unsigned long shown, unsigned long failed);

// The page of the entries `numbers` (every entry when empty) of a catalogue
// already read, written at its place's output directory, which exists.
// Returns 0, or 1 when the page could not be written.
int page_catalogue(const Catalogue& catalogue, const std::vector<int>& numbers,
                   const std::vector<TableChoice>& tables);

// The last path component of `directory` ("" for the working directory;
// the whole path for a root), as the page's title shows it.
std::string directory_name(const std::string& directory);

}  // namespace folva

#endif  // FOLVA_APP_MODES_PAGE_H_
