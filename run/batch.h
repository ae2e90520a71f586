// Converting entries without the dialogue: the entries named on the command
// line, or every entry of catalogue after catalogue (a tree), shared among
// the cores and reported in a fixed order.
#ifndef FOLVA_RUN_BATCH_H_
#define FOLVA_RUN_BATCH_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "convert/table_format.h"
#include "util/failure.h"

namespace folva {

struct BatchTally {
  unsigned long catalogues = 0;        // catalogues handed to the conversion
  unsigned long catalogues_told = 0;   // catalogues whose every entry is told
  unsigned long entries = 0;           // entries handed out, told or not
  unsigned long converted = 0;         // entries whose every table was written (or current)
  unsigned long up_to_date = 0;        // entries whose every table was current (--update)
  unsigned long failed = 0;            // failed entries and catalogues
  std::uint64_t bytes = 0;             // of the tables written, when `tick` is set
  unsigned long repeating = 0;         // classic tables written that repeat an abscissa
  unsigned long tables_per_entry = 1;  // the formats each entry is written in: files per entry
};

// The warning, on standard error, that tally.repeating classic tables
// repeat abscissas (classic_repeats_abscissas); nothing when none does.
// Printed once at the end of a run.
void warn_repeated_abscissas(const BatchTally& tally);

// What became of one table of an entry (or of a catalogue that failed as a
// whole), as options.record learns it.
enum class TableStatus { kWritten, kUpToDate, kFailed };
struct TableRecord {
  TableStatus status = TableStatus::kWritten;
  std::string catalogue;  // its directory as given (CataloguePlace::shown; "" for the working one)
  int number = 0;         // the entry; 0 for a failure of the whole catalogue
  std::string data_name;  // as stored
  std::string table;      // the table's path, output directory joined, as the lines show it
  TableFormat format = TableFormat::kClassic;
  std::uint64_t points = 0;
  const Failure* failure = nullptr;  // kFailed: what failed (kind kNone: told in words alone)
  std::string words;                 // kFailed: the failure as told, line ends and all
};

// How the conversions are done and told.
struct BatchOptions {
  std::vector<TableChoice> tables = {TableChoice{}};
  bool quiet = false;  // no line for each finished table
  // Called on the calling thread now and then (at least every tenth of a
  // second while tables are being written) and after each entry is told,
  // with the table bytes written so far; may be empty.
  std::function<void(const BatchTally&)> tick;
  // Called before a line is printed, on standard output (true) or on
  // standard error (false), so that a status line can make room; may be
  // empty.
  std::function<void(bool)> before_line;
  // --update: a table that is current (table_is_current, run/places.h) is
  // left as it is, without a line, and an entry whose every table is
  // current is counted up to date.
  bool update = false;
  // The line of each finished table goes to standard error (--report=-,
  // whose records take standard output).
  bool lines_on_standard_error = false;
  // Called on the calling thread for each table written, left up to date
  // or failed, in the order the tables are told; may be empty.
  std::function<void(const TableRecord&)> record;
};

// One catalogue for the conversion: read, with the entries to convert in
// order; or, without a catalogue, a failure already put into words in
// `messages` (INDEX unreadable, a directory that cannot be read), told in
// its turn and counted as one failure.
struct CatalogueWork {
  std::shared_ptr<const Catalogue> catalogue;
  std::vector<int> numbers;
  std::string messages;
  bool unreadable_directory = false;  // the failure is of a directory, not of a catalogue
  Failure failure;                    // that failure, when known, and the catalogue's
  std::string shown;                  // directory as given (CataloguePlace::shown)
};

// The totals of a run, as far as they are known: set by whoever counts
// them (on another thread, for a tree), `known` once they are complete.
struct RunTotals {
  std::atomic<unsigned long> catalogues{0};
  std::atomic<unsigned long> entries{0};
  std::atomic<bool> known{false};
};

// Converts the entries of the catalogues that next() hands out (on the
// calling thread, in order, until it returns false), several at once on
// the cores, each entry into each of options.tables in turn (an entry stops
// at its first table that fails). Tells each finished table on standard
// output ("DIR/NAME.txt: N lines", DIR the catalogue's output directory
// as given) and each failure on standard error ("Error: DIR: ..."), in the
// order of the catalogues and their entries whatever the number of cores.
// Only a few catalogues are held at once. An entry long enough for threads
// of its own is converted alone, as is one whose table differs from an
// earlier one of its catalogue only in the case of its letters. An entry
// whose table is a file that an earlier entry of the run writes (the same
// file as the file system compares names: run/output_claims.h) is refused
// in its turn, and the earlier table kept.
// `workers` threads share the entries (none: all on the calling thread).
// The scheduler is its own, not util/ordered_workers.h's: its jobs come
// from catalogues read as it goes, a free worker takes the catalogue
// fewest work on, and an alone entry is a barrier (the reason in full
// stands at the top of util/ordered_workers.h).
void convert_catalogues(const std::function<bool(CatalogueWork*)>& next, unsigned workers,
                        const BatchOptions& options, BatchTally* tally);

}  // namespace folva

#endif  // FOLVA_RUN_BATCH_H_
