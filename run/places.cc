#include "run/places.h"

#include <cstdint>
#include <limits>
#include <memory>

#include "convert/convert_entry.h"
#include "platform/platform.h"
#include "util/text.h"

namespace folva {
namespace {

// `path` as the user sees it from where the program was started: after
// -C's directory, unless it is absolute.
std::string shown_path(const std::string& start, const std::string& path) {
  return path.empty() ? start : join_path(start, path);
}

}  // namespace

bool catalogue_place(const PlaceOptions& options, const CatalogueAt& at, OutputDirectory output,
                     const Messages& errors, CataloguePlace* place) {
  place->directory = at.directory;
  place->shown = shown_path(options.directory, at.directory);
  place->writes_beside = true;
  if (options.output_directory.empty()) {
    place->output_directory = at.directory;
    place->shown_output = place->shown;
    return true;
  }
  place->output_directory = at.relative.empty() ? options.output_directory
                                                : join_path(options.output_directory, at.relative);
  place->shown_output = shown_path(options.directory, place->output_directory);
  return output == OutputDirectory::kLeave || make_output_directory(errors, place);
}

bool make_output_directory(const Messages& errors, CataloguePlace* place) {
  const std::string& directory = place->directory;
  if (place->output_directory == directory) return true;
  int error_code = 0;
  if (!make_directories(place->output_directory, &error_code)) {
    const std::string shown = printable_path(place->shown);
    print_failure(place_messages(errors, *place, shown),
                  make_failure(FailureKind::kCreateDirectory, place->shown_output, error_code));
    return false;
  }
  // The catalogue's own directory given as the output directory keeps the
  // rule that a table never takes the name of a catalogue's file.
  DirectoryId data_id;
  DirectoryId output_id;
  const bool known = directory_id(directory.empty() ? "." : directory, &data_id) &&
                     directory_id(place->output_directory, &output_id);
  place->writes_beside = !known || same_directory_id(data_id, output_id);
  // An output directory that is another catalogue's keeps that catalogue's
  // files too: its INDEX is read for their names.
  // One that cannot be read whole (cut short, unreadable, no regular file)
  // is refused: its files' names are not known, so none may be written.
  place->output_catalogue = nullptr;
  if (place->writes_beside) return true;
  const std::string index = join_path(place->output_directory, kIndexFileName);
  std::uint64_t size = 0;
  if (inspect_file(index.c_str(), &size) == FileKind::kMissing) return true;
  auto other = std::make_shared<Catalogue>();
  other->place.directory = place->output_directory;
  other->place.output_directory = place->output_directory;
  const Failure read = read_catalogue(other.get());
  if (read.ok()) {
    place->output_catalogue = std::move(other);
    return true;
  }
  std::string why = failure_text(read);
  static const char kError[] = "Error:";  // and a space, as every failure's sentence begins
  if (why.rfind(kError, 0) == 0) why.erase(0, sizeof kError);
  if (read.error_code != 0) why += ": " + error_reason(read.error_code);
  Failure refused =
      make_failure(FailureKind::kOutputCatalogue, join_path(place->shown_output, kIndexFileName));
  refused.other_file = why;
  const std::string shown = printable_path(place->shown);
  print_failure(place_messages(errors, *place, shown), refused);
  return false;
}

Messages place_messages(const Messages& errors, const CataloguePlace& place,
                        const std::string& shown) {
  Messages messages = errors;
  messages.place = place.shown.empty() ? nullptr : shown.c_str();
  return messages;
}

FileTime index_time(const CataloguePlace& place) {
  FileStamp stamp;
  if (!file_stamp(join_path(place.directory, kIndexFileName).c_str(), true, &stamp)) {
    return {std::numeric_limits<std::int64_t>::max(), 0};
  }
  return stamp.modified;
}

bool table_is_current(const Catalogue& catalogue, const IndexEntry& entry,
                      const std::string& table_name, const FileTime& index) {
  const CataloguePlace& place = catalogue.place;
  if (!is_plain_file_name(entry.name)) return false;
  FileStamp table;
  if (!file_stamp(join_path(place.output_directory, table_name).c_str(), false, &table) ||
      !table.regular || table.size == 0 || !(index < table.modified)) {
    return false;
  }
  FileStamp data;
  if (!file_stamp(join_path(place.directory, entry.name).c_str(), true, &data) || !data.regular ||
      !(data.modified < table.modified)) {
    return false;
  }
  // A file of one name in a directory apart from the catalogue's (and from
  // any other catalogue's) cannot be one of its files; otherwise the
  // conversion's own rule decides, so that a table it would refuse is
  // never current.
  const bool apart = !place.writes_beside && place.output_catalogue == nullptr;
  return (apart && table.links == 1) || !table_is_catalogue_file(catalogue, table_name);
}

bool file_is_current(const Catalogue& catalogue, const std::vector<int>& numbers,
                     const std::string& path) {
  FileStamp file;
  if (!file_stamp(path.c_str(), false, &file) || !file.regular ||
      !(index_time(catalogue.place) < file.modified)) {
    return false;
  }
  for (const int number : numbers) {
    const IndexEntry entry = catalogue_entry(catalogue, number);
    FileStamp data;
    // A data file that is missing changes nothing the page shows until it
    // appears, and then it is newer.
    if (!is_plain_file_name(entry.name) ||
        !file_stamp(join_path(catalogue.place.directory, entry.name).c_str(), true, &data)) {
      continue;
    }
    if (!(data.modified < file.modified)) return false;
  }
  return true;
}

}  // namespace folva
