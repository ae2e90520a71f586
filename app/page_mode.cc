/*
 * Writes the page of a catalogue for the entries named. page_entries puts the place into a fresh
 * catalogue and has read_named_entries fill it; page_catalogue then works from that catalogue
 * without reading INDEX again, so a caller that already holds one can start there. The page's
 * title comes from directory_name.
 */
#include "app/page_mode.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/named_entries.h"
#include "app/places.h"
#include "platform/platform.h"
#include "util/text.h"
#include "view/page.h"

namespace folva {

int page_entries(const std::vector<EntryRange>& ranges, const std::vector<TableChoice>& tables,
                 const CataloguePlace& place) {
  Catalogue catalogue;
  catalogue.place = place;
  std::vector<int> numbers;
  // With false, a catalogue without entries is not refused here; with true, the output directory
  // is made before page_catalogue needs it.
  const int status = read_named_entries(ranges, false, true, &catalogue, &numbers);
  if (status != 0) return status;
  return page_catalogue(catalogue, numbers, tables);
}

int page_catalogue(const Catalogue& catalogue, const std::vector<int>& numbers,
                   const std::vector<TableChoice>& tables) {
  const CataloguePlace& place = catalogue.place;
  std::vector<TableFormat> formats;
  for (const TableChoice& table : tables) formats.push_back(table.format);
  // Kept in a local because the messages name the directory through it until write_page returns.
  const std::string shown = printable_name(place.shown);
  return write_page(catalogue, numbers, formats, directory_name(place.directory),
                    place_messages({stderr, kLineEnd}, place, shown), stdout);
}

std::string directory_name(const std::string& directory) {
  std::error_code error;
  std::filesystem::path here =
      std::filesystem::absolute(directory.empty() ? "." : directory, error).lexically_normal();
  if (error) return "";
  // "DIR/" and "DIR/." end in an empty name: DIR's is the one.
  if (!here.has_filename() && here.parent_path() != here) here = here.parent_path();
  // A root such as "/" is its own parent and has no last component, so it is returned whole.
  const std::string last = here.filename().u8string();
  return last.empty() ? here.u8string() : last;
}

}  // namespace folva
