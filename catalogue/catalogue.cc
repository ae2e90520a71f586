#include "catalogue/catalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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

// Reads the next `count` whole records, record `first` the first of them,
// and keeps the part of each that is read. A short read is a failure (a
// read error or the file ending before the first record not read whole),
// so that no record is ever taken from what an earlier read left in the
// buffer. The records come in pieces through a buffer on the stack.
Failure read_records(std::FILE* file, unsigned first, std::size_t count, IndexRecord* records) {
  constexpr std::size_t kPieceRecords = 64;
  unsigned char piece[kPieceRecords * kRecordSize];
  std::size_t done = 0;
  while (done < count) {
    const std::size_t asked = count - done < kPieceRecords ? count - done : kPieceRecords;
    const std::size_t got = std::fread(piece, kRecordSize, asked, file);
    for (std::size_t k = 0; k < got; ++k) {
      std::memcpy(records[done + k].bytes, piece + k * kRecordSize, kRecordReadSize);
    }
    done += got;
    if (got == asked) continue;
    const unsigned number = first + static_cast<unsigned>(done);
    if (std::ferror(file)) {
      return make_failure(FailureKind::kRead, kIndexFileName, stream_error_code());
    }
    Failure missing = make_failure(FailureKind::kRecordMissing, kIndexFileName);
    missing.count = number;
    return missing;
  }
  return Failure();
}

// Names no longer than a record's name field, and file_name_key's keys of
// them (never longer), fit whole.
ShortName short_name(const std::string& name) {
  ShortName kept;
  kept.length =
      static_cast<unsigned char>(name.size() < sizeof kept.bytes ? name.size() : sizeof kept.bytes);
  std::memcpy(kept.bytes, name.data(), kept.length);
  return kept;
}

std::string name_text(const ShortName& name) { return std::string(name.bytes, name.length); }

// The order of std::string's operator<, on the bytes as unsigned char.
bool less_short_name(const ShortName& a, const ShortName& b) {
  const std::size_t common = a.length < b.length ? a.length : b.length;
  const int order = std::memcmp(a.bytes, b.bytes, common);
  return order != 0 ? order < 0 : a.length < b.length;
}

// The data name of a record, as decode_entry gives it.
std::string data_name_of(const IndexRecord& record) {
  std::size_t length = 0;
  while (length < kNameSize && record.bytes[kNameOffset + length] != ' ' &&
         record.bytes[kNameOffset + length] != '\0') {
    ++length;
  }
  return std::string(reinterpret_cast<const char*>(record.bytes + kNameOffset), length);
}

// The sorted names once more than kScannedQuestions have been asked, or
// nullptr while a pass over the records answers. A refused allocation
// while sorting is thrown, and the next question sorts again.
const CatalogueNames* sorted_names(const Catalogue& catalogue) {
  CatalogueNames* names = catalogue.names.get();
  if (names == nullptr) return nullptr;
  const std::lock_guard<std::mutex> lock(names->mutex);
  if (names->sorted) return names;
  if (++names->asked <= kScannedQuestions) return nullptr;
  names->data_names.clear();
  names->data_keys.clear();
  names->data_names.reserve(catalogue.records.size());
  for (const IndexRecord& record : catalogue.records) {
    names->data_names.push_back(short_name(data_name_of(record)));
  }
  std::sort(names->data_names.begin(), names->data_names.end(),
            [](const ShortName& a, const ShortName& b) {
              return less_ignoring_case_then_exact(name_text(a), name_text(b));
            });
  names->data_keys.reserve(names->data_names.size());
  for (const ShortName& name : names->data_names) {
    names->data_keys.push_back(short_name(file_name_key(name_text(name))));
  }
  std::sort(names->data_keys.begin(), names->data_keys.end(), less_short_name);
  names->sorted = true;
  return names;
}

// The distinct data names equal to `name` but for case, from the sorted
// names or a pass over the records.
std::vector<std::string> names_equal_ignoring_case(const Catalogue& catalogue,
                                                   const CatalogueNames* sorted,
                                                   const std::string& name) {
  std::vector<std::string> same;
  if (sorted != nullptr) {
    // The names are 8 bytes at most: a longer one is none of them.
    if (name.size() > sizeof(ShortName::bytes)) return same;
    const ShortName key = short_name(name);
    const auto range = std::equal_range(sorted->data_names.begin(), sorted->data_names.end(), key,
                                        [](const ShortName& a, const ShortName& b) {
                                          return less_ignoring_case(name_text(a), name_text(b));
                                        });
    for (auto it = range.first; it != range.second; ++it) {
      if (it == range.first || name_text(*it) != name_text(*(it - 1))) {
        same.push_back(name_text(*it));
      }
    }
    return same;
  }
  for (const IndexRecord& record : catalogue.records) {
    std::string data = data_name_of(record);
    if (data.size() == name.size() && !less_ignoring_case(data, name) &&
        !less_ignoring_case(name, data) &&
        std::find(same.begin(), same.end(), data) == same.end()) {
      same.push_back(std::move(data));
    }
  }
  return same;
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
  const std::size_t records = count > 0 ? count - 1 : 0;
  if (!resize_values(&catalogue->records, records)) {
    return make_failure(FailureKind::kNoMemoryToRead, kIndexFileName);
  }
  // All the entries in one read.
  read = read_records(file.file, 1, records, catalogue->records.data());
  if (!read.ok()) return read;
  catalogue->names = std::make_shared<CatalogueNames>();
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
  for (const IndexRecord& record : catalogue.records) {
    const std::string name = data_name_of(record);
    if (is_plain_file_name(name) && file_identity(join_path(directory, name).c_str(), true, &id)) {
      files->ids.push_back(id);
    }
  }
  std::sort(files->ids.begin(), files->ids.end());
  files->ids.erase(std::unique(files->ids.begin(), files->ids.end()), files->ids.end());
}

// INDEX and the data names that are links, links followed; false where the
// directory's listing cannot tell links apart.
bool gather_linked_files(const Catalogue& catalogue, CatalogueFiles* files) {
  const std::string& directory = catalogue.place.directory;
  std::vector<std::string> links;
  if (!list_possible_links(directory, &links)) return false;
  FileId id;
  if (file_identity(join_path(directory, kIndexFileName).c_str(), true, &id)) {
    files->linked.push_back(id);
  }
  // The links are few: each record's name is looked for among them.
  std::sort(links.begin(), links.end());
  if (!links.empty()) {
    for (const IndexRecord& record : catalogue.records) {
      const std::string name = data_name_of(record);
      if (std::binary_search(links.begin(), links.end(), name) &&
          file_identity(join_path(directory, name).c_str(), true, &id)) {
        files->linked.push_back(id);
      }
    }
  }
  std::sort(files->linked.begin(), files->linked.end());
  return true;
}

// True when a data name equal to the last name of `path` but for case
// leads to `id`: the output directory may be the catalogue's own under
// another name. Only reached where names are separated by '/' alone.
bool is_data_file_of_its_name(const Catalogue& catalogue, const std::string& path,
                              const FileId& id) {
  const std::string name = path.substr(path.rfind('/') + 1);
  FileId data;
  for (const std::string& same :
       names_equal_ignoring_case(catalogue, sorted_names(catalogue), name)) {
    if (file_identity(join_path(catalogue.place.directory, same).c_str(), true, &data) &&
        data == id) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool is_catalogue_file_at(const Catalogue& catalogue, const std::string& path) {
  EntryFacts facts;
  if (catalogue.files == nullptr || !entry_facts(path.c_str(), &facts)) return false;
  // A link's own entry is never the file that a name leads to once links
  // are followed, and a rename replaces the link, not what it leads to.
  if (facts.is_link) return false;
  CatalogueFiles* files = catalogue.files.get();
  const std::lock_guard<std::mutex> lock(files->mutex);
  if (facts.names == 1) {
    if (!files->linked_gathered) {
      files->linked.clear();
      files->linked_listed = gather_linked_files(catalogue, files);
      files->linked_gathered = true;
    }
    if (files->linked_listed) {
      return std::binary_search(files->linked.begin(), files->linked.end(), facts.id) ||
             is_data_file_of_its_name(catalogue, path, facts.id);
    }
  }
  if (!files->gathered) {
    files->ids.clear();
    gather_catalogue_files(catalogue, files);
    files->gathered = true;
  }
  return std::binary_search(files->ids.begin(), files->ids.end(), facts.id);
}

bool is_catalogue_file(const Catalogue& catalogue, const std::string& name) {
  const std::string key = file_name_key(name);
  if (key == file_name_key(kIndexFileName)) return true;
  const CatalogueNames* sorted = sorted_names(catalogue);
  const bool listed =
      sorted != nullptr ? key.size() <= sizeof(ShortName::bytes) &&
                              std::binary_search(sorted->data_keys.begin(), sorted->data_keys.end(),
                                                 short_name(key), less_short_name)
                        : std::any_of(catalogue.records.begin(), catalogue.records.end(),
                                      [&](const IndexRecord& r) {
                                        return file_name_key(data_name_of(r)) == key;
                                      });
  if (listed) return true;
  // The data names equal to `name` but for case: the same name where the
  // file system says so, or one file where the directory ignores case.
  for (const std::string& same : names_equal_ignoring_case(catalogue, sorted, name)) {
    if (file_name_key(same) == key || is_same_file(join_path(catalogue.place.directory, same),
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
