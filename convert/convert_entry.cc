#include "convert/convert_entry.h"

#include <cstdio>
#include <new>
#include <string>

#include "convert/convert_scan.h"
#include "convert/entry_check.h"
#include "platform/platform.h"
#include "util/memory.h"
#include "util/scoped_file.h"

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

Failure convert_named_entry(const Catalogue& catalogue, int number, const TableChoice& table,
                            const Messages* progress, const IndexEntry& entry,
                            std::uint64_t* lines) {
  EntryInfo info;
  info.entry = entry;
  const std::string& data_name = entry.name;
  if (!is_plain_file_name(data_name)) {
    info.state = DataState::kNotFileName;
    return entry_failure(info);
  }
  const std::string text_name = table_file_name(table, data_name, number);
  if (!is_plain_file_name(text_name)) return make_failure(FailureKind::kNotFileName, text_name);
  const CataloguePlace& place = catalogue.place;
  if (table_is_catalogue_file(catalogue, text_name)) {
    Failure listed = make_failure(FailureKind::kListedInCatalogue, text_name);
    const bool own = place.writes_beside || place.output_catalogue == nullptr ||
                     !is_catalogue_file(*place.output_catalogue, text_name);
    listed.other_file = own ? kIndexFileName : join_path(place.shown_output, kIndexFileName);
    return listed;
  }

  // The size as the opening saw it: the file is checked once.
  std::uint64_t size = 0;
  const ScopedFile data(
      open_input(path_in(place.directory, data_name).c_str(), &info.error_code, &size));
  if (data.file == nullptr && is_memory_refusal(info.error_code)) {
    return make_failure(FailureKind::kNoMemory, data_name, info.error_code);
  }
  if (data.file == nullptr) {
    info.state = DataState::kMissing;
    return entry_failure(info);
  }
  if (!table_lines(entry, table.format, &info.lines)) {
    info.state = DataState::kStepZero;
    return entry_failure(info);
  }
  if (size / 2 < info.lines) {
    info.samples = size / 2;
    info.state = DataState::kTooShort;
    return entry_failure(info);
  }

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
  layout.header = table_header(table, entry, number, info.lines);
  Failure converted = convert_scan(entry, info.lines, data.file, &text, layout);
  if (!converted.ok()) return converted;  // discarded on the way out
  discard.done = true;
  if (!output_commit(&text)) return make_failure(FailureKind::kWrite, text_name, text.error_code);
  *lines = info.lines;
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
