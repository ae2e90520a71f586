#include "convert/convert_entry.h"

#include <cstdio>
#include <new>
#include <string>

#include "convert/convert_scan.h"
#include "convert/data_file.h"
#include "convert/entry_check.h"
#include "platform/platform.h"
#include "util/memory.h"

namespace folva {

namespace {

// Discards an output that a refused allocation leaves behind on its way
// out of the conversion.
struct DiscardUnlessDone {
  OutputFile* text;
  bool done = false;
  ~DiscardUnlessDone() {
    if (!done && text->handle != -1) output_discard(text);
  }
};

// Writes `text` whole as the file `name` in the output directory.
Failure write_small_file(const CataloguePlace& place, const std::string& name,
                         const std::string& text) {
  OutputFile file;
  if (!output_begin(join_path(place.output_directory, name).c_str(), &file)) {
    return make_failure(FailureKind::kOpen, name, file.error_code);
  }
  DiscardUnlessDone discard{&file};
  if (!output_write(&file, text.data(), text.size())) {
    return make_failure(FailureKind::kWrite, name, file.error_code);
  }
  discard.done = true;
  if (!output_commit(&file)) return make_failure(FailureKind::kWrite, name, file.error_code);
  return Failure();
}

Failure listed_failure(const Catalogue& catalogue, const std::string& name) {
  const CataloguePlace& place = catalogue.place;
  Failure listed = make_failure(FailureKind::kListedInCatalogue, name);
  const bool own = place.writes_beside || place.output_catalogue == nullptr ||
                   !is_catalogue_file(*place.output_catalogue, name);
  listed.other_file = own ? kIndexFileName : join_path(place.shown_output, kIndexFileName);
  return listed;
}

Failure convert_named_entry(const Catalogue& catalogue, int number, const TableChoice& table,
                            const Messages* progress, const IndexEntry& entry,
                            std::uint64_t* lines) {
  const std::string& data_name = entry.name;
  // The table's name is checked before the data file is opened, and it
  // is a name only for a plain data name.
  if (!is_plain_file_name(data_name)) {
    EntryInfo info;
    info.entry = entry;
    info.state = DataState::kNotFileName;
    return entry_failure(info);
  }
  const std::string text_name = table_file_name(table, data_name, number);
  if (!is_plain_file_name(text_name)) return make_failure(FailureKind::kNotFileName, text_name);
  const CataloguePlace& place = catalogue.place;
  if (table_is_catalogue_file(catalogue, text_name)) return listed_failure(catalogue, text_name);
  // An fxye has GSAS-II's instrument parameters beside it when the
  // wavelength is known.
  const std::string parameters =
      table.format == TableFormat::kGsas ? instrument_parameters(table.wavelength) : std::string();
  const std::string parameters_name = data_name + kInstrumentExtension;
  if (!parameters.empty() && table_is_catalogue_file(catalogue, parameters_name)) {
    return listed_failure(catalogue, parameters_name);
  }

  // The size as the opening saw it: the file is checked once.
  const DataFile data = open_data_file(place.directory, data_name);
  if (data.state != DataState::kOk && is_memory_refusal(data.error_code)) {
    return make_failure(FailureKind::kNoMemory, data_name, data.error_code);
  }
  std::uint64_t table_length = 0;
  const bool counted = table_lines(entry, table.format, &table_length);
  const EntryInfo info = entry_info(entry, data, counted, table_length);
  if (info.state != DataState::kOk) return entry_failure(info);

  OutputFile text;
  if (!output_begin(join_path(place.output_directory, text_name).c_str(), &text)) {
    // Written apart (-o), the table is named where it was to go.
    const bool apart = place.output_directory != place.directory;
    return make_failure(FailureKind::kOpen,
                        apart ? join_path(place.shown_output, text_name) : text_name,
                        text.error_code);
  }
  DiscardUnlessDone discard{&text};
  if (progress != nullptr) {
    print_sentence(*progress, Sentence::kConverting);
    std::fflush(progress->file);
  }
  TableLayout layout;
  layout.format = table.format;
  layout.header = table_header(table, entry, number, info.points);
  Failure converted = convert_scan(entry, info.points, data.data.file, &text, layout);
  if (!converted.ok()) return converted;  // discarded on the way out
  discard.done = true;
  if (!output_commit(&text)) return make_failure(FailureKind::kWrite, text_name, text.error_code);
  if (!parameters.empty()) {
    const Failure written = write_small_file(place, parameters_name, parameters);
    if (!written.ok()) return written;
  }
  *lines = info.points;
  return Failure();
}

}  // namespace

bool table_is_catalogue_file(const Catalogue& catalogue, const std::string& table_name) {
  const CataloguePlace& place = catalogue.place;
  if (place.writes_beside) return is_catalogue_file(catalogue, table_name);
  return is_catalogue_file_at(catalogue, join_path(place.output_directory, table_name)) ||
         (place.output_catalogue != nullptr &&
          is_catalogue_file(*place.output_catalogue, table_name));
}

Failure convert_entry(const Catalogue& catalogue, int number, const TableChoice& table,
                      const Messages* progress, std::uint64_t* lines) {
  IndexEntry entry;
  // Memory that a string or a vector of the conversion could not get ends
  // this entry alone (util/memory.h); an older table stays.
  const MemoryCatch catching;
  try {
    entry = catalogue_entry(catalogue, number);
    const ConvertingEntry converting(entry.name);
    return convert_named_entry(catalogue, number, table, progress, entry, lines);
  } catch (const std::bad_alloc&) {
    restore_memory_reserve();
    return make_failure(FailureKind::kNoMemory, entry.name);
  }
}

}  // namespace folva
