/*
 * Writes the HTML page of one catalogue, on its own or as one step of a tree run. Both ways meet
 * in show_page, which run_page_mode hands to run_file_mode as a callback. Unless --update finds
 * the page current, it goes on to page_catalogue, which gathers the table formats, the title and
 * the message target for write_page. The closing counts of a tree run are printed apart from that
 * path.
 */
#include "app/modes/page.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/modes/named.h"
#include "platform/platform.h"
#include "run/places.h"
#include "util/messages.h"
#include "util/text.h"
#include "view/page.h"

namespace folva {

int run_page_mode(const CommandLine& line, const CataloguePlace& place) {
  return run_file_mode(line, place, show_page);
}

int show_page(const CommandLine& line, const Catalogue& catalogue, const std::vector<int>& numbers,
              unsigned long) {
  // A page left as it is returns 0, so the tree's loop counts it as shown.
  if (file_left_current(line, catalogue, numbers, kPageFileName)) return 0;
  return page_catalogue(catalogue, numbers, line.tables);
}

void page_tree_summary(unsigned long catalogues, unsigned long shown, unsigned long failed) {
  print_sentence({stdout, kLineEnd}, Sentence::kTreePages,
                 {std::to_string(catalogues), std::to_string(shown), std::to_string(failed)});
}

int page_catalogue(const Catalogue& catalogue, const std::vector<int>& numbers,
                   const std::vector<TableChoice>& tables) {
  const CataloguePlace& place = catalogue.place;
  std::vector<TableFormat> formats;
  for (const TableChoice& table : tables) formats.push_back(table.format);
  const std::string shown = printable_path(place.shown);
  return write_page(catalogue, numbers, formats, directory_name(place.directory),
                    place_messages({stderr, kLineEnd}, place, shown), stdout);
}

std::string directory_name(const std::string& directory) {
  std::error_code error;
  // Made absolute first, so that "" and "." yield the working directory's name; normalising then
  // folds "..", so "/data/run1/.." becomes "/data/" and gives "data".
  std::filesystem::path here =
      std::filesystem::absolute(std::filesystem::u8path(directory.empty() ? "." : directory), error)
          .lexically_normal();
  if (error) return "";
  // "DIR/" and "DIR/." end in an empty name: DIR's is the one.
  if (!here.has_filename() && here.parent_path() != here) here = here.parent_path();
  const std::string last = here.filename().u8string();
  return last.empty() ? here.u8string() : last;
}

}  // namespace folva
