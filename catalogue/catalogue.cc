#include "catalogue/catalogue.h"

#include <algorithm>
#include <cstdio>

#include "platform/platform.h"
#include "util/memory.h"
#include "util/scoped_file.h"

namespace folva {
namespace {

unsigned char ascii_upper(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - ('a' - 'A')) : u;
}

// Orders names as a directory that ignores the case of letters sees them.
bool less_ignoring_case(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return ascii_upper(x) < ascii_upper(y);
  });
}

// The same order, and names equal but for case by their bytes, so that
// copies of one name lie side by side.
bool less_ignoring_case_then_exact(const std::string& a, const std::string& b) {
  if (less_ignoring_case(a, b)) return true;
  if (less_ignoring_case(b, a)) return false;
  return a < b;
}

// Reads the next `count` whole records, record `first` the first of them.
// A short read is a failure (a read error or the file ending before the
// first record not read whole), so that no record is ever taken from what
// an earlier read left in the buffer.
static_assert(sizeof(IndexRecord) == kRecordSize, "records are read as stored, side by side");

Failure read_records(std::FILE* file, unsigned first, std::size_t count, IndexRecord* records) {
  const std::size_t got = count == 0 ? 0 : std::fread(records, sizeof *records, count, file);
  if (got == count) return Failure();
  const unsigned number = first + static_cast<unsigned>(got);
  if (std::ferror(file)) {
    return make_failure(FailureKind::kRead, kIndexFileName, stream_error_code());
  }
  Failure missing = make_failure(FailureKind::kRecordMissing, kIndexFileName);
  missing.count = number;
  return missing;
}

}  // namespace

Failure read_catalogue(Catalogue* catalogue) {
  return read_catalogue_in(catalogue->place.directory, catalogue);
}

Failure read_catalogue_in(const std::string& directory, Catalogue* catalogue) {
  int error_code = 0;
  const ScopedFile file(open_input(join_path(directory, kIndexFileName).c_str(), &error_code));
  if (file.file == nullptr) {
    // Memory refused for the stream is no missing catalogue.
    return make_failure(
        is_memory_refusal(error_code) ? FailureKind::kNoMemoryToRead : FailureKind::kOpen,
        kIndexFileName, error_code);
  }
  // The whole catalogue is read before anything is shown, so that a file
  // shorter than its count says gives one clear error and no partial list.
  IndexRecord header;
  Failure read = read_records(file.file, 0, 1, &header);
  if (!read.ok()) return read;
  const unsigned count = record_count(header);
  catalogue->entries = static_cast<long>(count) - 1;
  catalogue->records.clear();
  catalogue->data_names.clear();
  const std::size_t records = count > 0 ? count - 1 : 0;
  if (!resize_values(&catalogue->records, records) ||
      !reserve_values(&catalogue->data_names, records)) {
    return make_failure(FailureKind::kNoMemoryToRead, kIndexFileName);
  }
  // All the entries in one read.
  read = read_records(file.file, 1, records, catalogue->records.data());
  if (!read.ok()) return read;
  // Sorted once, so that checking a name against every entry's costs a
  // search, not a pass over the catalogue, for each of many conversions.
  for (const IndexRecord& record : catalogue->records) {
    catalogue->data_names.push_back(decode_entry(record).name);
  }
  std::sort(catalogue->data_names.begin(), catalogue->data_names.end(),
            less_ignoring_case_then_exact);
  catalogue->data_keys.clear();
  catalogue->data_keys.reserve(catalogue->data_names.size());
  for (const std::string& name : catalogue->data_names) {
    catalogue->data_keys.push_back(file_name_key(name));
  }
  std::sort(catalogue->data_keys.begin(), catalogue->data_keys.end());
  catalogue->files = std::make_shared<CatalogueFiles>();
  return Failure();
}

std::string folded_name(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) c = static_cast<char>(ascii_upper(c));
  return folded;
}

namespace {

void gather_catalogue_files(const Catalogue& catalogue, CatalogueFiles* files) {
  FileId id;
  const std::string& directory = catalogue.place.directory;
  if (file_identity(join_path(directory, kIndexFileName).c_str(), true, &id)) {
    files->ids.push_back(id);
  }
  for (std::size_t i = 0; i < catalogue.data_names.size(); ++i) {
    const std::string& name = catalogue.data_names[i];
    if (i > 0 && name == catalogue.data_names[i - 1]) continue;
    if (is_plain_file_name(name) && file_identity(join_path(directory, name).c_str(), true, &id)) {
      files->ids.push_back(id);
    }
  }
  std::sort(files->ids.begin(), files->ids.end());
}

}  // namespace

bool is_catalogue_file_at(const Catalogue& catalogue, const std::string& path) {
  FileId id;
  if (catalogue.files == nullptr || !file_identity(path.c_str(), false, &id)) return false;
  CatalogueFiles* files = catalogue.files.get();
  const std::lock_guard<std::mutex> lock(files->mutex);
  if (!files->gathered) {
    files->ids.clear();
    gather_catalogue_files(catalogue, files);
    files->gathered = true;
  }
  return std::binary_search(files->ids.begin(), files->ids.end(), id);
}

bool is_catalogue_file(const Catalogue& catalogue, const std::string& name) {
  const std::string key = file_name_key(name);
  if (key == file_name_key(kIndexFileName)) return true;
  if (std::binary_search(catalogue.data_keys.begin(), catalogue.data_keys.end(), key)) return true;
  // The data names equal to `name` but for case: the same name where the
  // file system says so, or one file where the directory ignores case.
  const auto same = std::equal_range(catalogue.data_names.begin(), catalogue.data_names.end(), name,
                                     less_ignoring_case);
  for (auto it = same.first; it != same.second; ++it) {
    if (it != same.first && *it == *(it - 1)) continue;  // asked already
    if (file_name_key(*it) == key || is_same_file(join_path(catalogue.place.directory, *it),
                                                  join_path(catalogue.place.directory, name))) {
      return true;
    }
  }
  return is_catalogue_file_at(catalogue, join_path(catalogue.place.directory, name));
}

IndexEntry catalogue_entry(const Catalogue& catalogue, int number) {
  return decode_entry(catalogue.records[static_cast<std::size_t>(number - 1)]);
}

}  // namespace folva
