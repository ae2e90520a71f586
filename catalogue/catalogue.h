// The catalogue as the program holds it: every record of INDEX, read once,
// and the questions asked of it (an entry by number; whether a name is one
// of the catalogue's own files).
#ifndef FOLVA_CATALOGUE_CATALOGUE_H_
#define FOLVA_CATALOGUE_CATALOGUE_H_

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/index_format.h"
#include "platform/platform.h"
#include "util/failure.h"

namespace folva {

struct Catalogue;

// Where a catalogue is and where its tables go, as opened and as shown.
struct CataloguePlace {
  // INDEX and the data files; "" for the working directory.
  std::string directory;
  // The tables and the page: the same directory unless an output directory
  // was given. `writes_beside` says that the two are one directory, where a
  // table may not take the name of one of the catalogue's files.
  std::string output_directory;
  bool writes_beside = true;
  // The two as the user gave them, for messages and report lines; empty
  // for the working directory.
  std::string shown;
  std::string shown_output;
  // The catalogue that the output directory holds, when it is another's
  // (-o naming a catalogue's directory): a table there may not take the
  // name of one of its files either.
  std::shared_ptr<const Catalogue> output_catalogue;
};

// The catalogue's own files as files, links followed, gathered the first
// time a table would replace a file (once, whichever thread asks first;
// under a mutex rather than std::call_once, through which a refused
// allocation could not be thrown). A file with one name can only be INDEX,
// a data file of its own name, or one that a data name links to: for those
// the catalogue's directory is listed once and only INDEX and the data
// names that are links are looked at (`linked`). A file with more names
// may be any of them: every entry's data file is looked at (`ids`).
struct CatalogueFiles {
  std::mutex mutex;
  bool gathered = false;
  std::vector<FileId> ids;  // sorted
  bool linked_gathered = false;
  bool linked_listed = false;  // false where a listing cannot tell links apart
  std::vector<FileId> linked;  // sorted
};

// The entries' data names sorted, for the questions whether a name is one
// of them: the first kScannedQuestions are answered by a pass over the
// records (a run that converts one entry asks one or two), and the names
// are sorted once when more are asked, so that each then costs a search.
inline constexpr unsigned kScannedQuestions = 16;

// A data name or its key as kept sorted: at most the 8 bytes of a record's
// name field, in place (a std::string of each would take 32 bytes).
struct ShortName {
  char bytes[8] = {};
  unsigned char length = 0;
};

struct CatalogueNames {
  std::mutex mutex;
  unsigned asked = 0;
  bool sorted = false;
  // The entries' data names, sorted ignoring the case of letters.
  std::vector<ShortName> data_names;
  // The same names as the file system compares them (file_name_key), sorted.
  std::vector<ShortName> data_keys;
};

// The whole catalogue, read once: entry k is records[k - 1].
struct Catalogue {
  CataloguePlace place;
  long entries = 0;  // the record count minus 1 (-1 for a count of 0)
  std::vector<IndexRecord> records;
  std::shared_ptr<CatalogueNames> names = std::make_shared<CatalogueNames>();
  std::shared_ptr<CatalogueFiles> files = std::make_shared<CatalogueFiles>();
};

// Opens INDEX in catalogue->place.directory (a regular file; anything else is refused without
// waiting on it), reads every record the count names and closes it. Returns no failure with the
// catalogue, or what failed: INDEX could not be opened or read, ended before a record its count
// names (kRecordMissing, the record's number in `count`), or its records did not fit in memory.
Failure read_catalogue(Catalogue* catalogue);

// The same for the INDEX in `directory` (the working directory when it is
// empty), with the data names taken as they stand; the messages name INDEX.
Failure read_catalogue_in(const std::string& directory, Catalogue* catalogue);

// True when `name` is one of the catalogue's own files, INDEX or the data
// file of any entry, as the file system compares names (on Windows case and
// the dots and spaces that end a name aside): also a name that differs from
// a data name only in case where the two are one file. And true when the
// file that `name` is (a link is a file of its own, since a rename replaces
// it) is INDEX or a data file, links followed: a hard link, or a data name
// that is a link to `name`.
bool is_catalogue_file(const Catalogue& catalogue, const std::string& name);

// The rule by identity alone, for the directory entry `path` (as given, not
// in the catalogue's directory): true when it is INDEX or a data file, links
// followed. A table written to an output directory gets this check, since
// a link there may lead back to the catalogue's files.
bool is_catalogue_file_at(const Catalogue& catalogue, const std::string& path);

// `name` with its ASCII letters in upper case: two names with equal folded
// forms may be one file, where a directory ignores case.
std::string folded_name(const std::string& name);

// The decoded entry `number` (1 to catalogue.entries).
IndexEntry catalogue_entry(const Catalogue& catalogue, int number);

}  // namespace folva

#endif  // FOLVA_CATALOGUE_CATALOGUE_H_
