#include "app/batch.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "app/named_entries.h"
#include "catalogue/catalogue.h"
#include "convert/abscissa.h"
#include "convert/convert_entry.h"
#include "convert/parallel_convert.h"
#include "platform/platform.h"
#include "util/memory.h"
#include "util/messages.h"
#include "util/ordered_workers.h"
#include "util/text.h"
#include "util/threads.h"

namespace folva {

namespace {

// A run of fewer small entries than this is converted on the calling
// thread: starting threads would cost more than it saves.
constexpr std::size_t kLeastEntriesForThreads = 8;

struct Tally {
  unsigned long converted = 0;
  unsigned long failed = 0;
};

struct EntryResult {
  Failure failure;
  std::vector<std::uint64_t> lines;  // of each table written, in the order of the formats
};

// Writes the entry's tables in the order of `tables`, stopping at the
// first that fails, so that a failure of the entry is told once.
void convert_tables(const Catalogue& catalogue, int number, const std::vector<TableChoice>& tables,
                    EntryResult* result) {
  for (const TableChoice& table : tables) {
    std::uint64_t lines = 0;
    result->failure = convert_entry(catalogue, number, table, nullptr, &lines);
    if (!result->failure.ok()) return;
    result->lines.push_back(lines);
  }
}

// The lines of a finished entry, one for each table written; a script
// watching the output learns of each table as it is finished.
void report(const Catalogue& catalogue, int number, const std::vector<TableChoice>& tables,
            const EntryResult& result, Tally* tally) {
  const IndexEntry entry = catalogue_entry(catalogue, number);
  // The same words whatever the count, for the scripts that read them.
  for (std::size_t i = 0; i < result.lines.size(); ++i) {
    print_sentence({stdout, kLineEnd}, Sentence::kTableLines,
                   {printable_name(entry.name) + table_extension(tables[i].format),
                    std::to_string(result.lines[i])});
  }
  std::fflush(stdout);
  if (!result.failure.ok()) {
    print_failure({stderr, kLineEnd}, result.failure);
    ++tally->failed;
    return;
  }
  ++tally->converted;
}

// True for an entry long enough to be converted in threads of its own, in
// any of its tables; it is converted alone.
bool converts_in_threads(const Catalogue& catalogue, int number,
                         const std::vector<TableChoice>& tables) {
  const IndexEntry entry = catalogue_entry(catalogue, number);
  for (const TableChoice& table : tables) {
    std::uint64_t lines = 0;
    ParallelPlan plan;
    if (table_lines(entry, table.format, &lines) &&
        plan_parallel_conversion(entry, lines, table.format, &plan)) {
      return true;
    }
  }
  return false;
}

// Converts entries numbers[begin, end), all of them short, several at once
// where there are enough of them and cores to share them.
void convert_short_entries(const Catalogue& catalogue, const std::vector<int>& numbers,
                           const std::vector<TableChoice>& tables, std::size_t begin,
                           std::size_t end, Tally* tally) {
  const std::size_t count = end - begin;
  const unsigned workers = worker_threads();
  std::vector<EntryResult> results;
  // Without the memory for every result, the entries go one by one.
  if (count < kLeastEntriesForThreads || workers < 2 || !resize_values(&results, count)) {
    for (std::size_t i = begin; i < end; ++i) {
      EntryResult result;
      convert_tables(catalogue, numbers[i], tables, &result);
      report(catalogue, numbers[i], tables, result, tally);
    }
    return;
  }
  run_in_order(
      count, workers,
      [&](std::size_t i) {
        EntryResult& result = results[i];
        convert_tables(catalogue, numbers[begin + i], tables, &result);
      },
      [&](std::size_t i) { report(catalogue, numbers[begin + i], tables, results[i], tally); });
}

}  // namespace

int convert_entries(const std::vector<EntryRange>& ranges, const std::vector<TableChoice>& tables) {
  Catalogue catalogue;
  std::vector<int> numbers;
  const int status = read_named_entries(ranges, true, &catalogue, &numbers);
  if (status != 0) return status;
  Tally tally;
  // Runs of short entries are shared among threads; a long entry, which
  // uses threads of its own, is converted alone, so the threads never
  // multiply and the memory stays that of one conversion. A run ends before
  // an entry whose table may be the file of one in the run (the same name,
  // or where case is ignored), so that the entry named last writes it last.
  std::size_t begin = 0;
  std::unordered_set<std::string> run_tables;
  for (std::size_t i = 0; i <= numbers.size(); ++i) {
    const bool at_end = i == numbers.size();
    const bool alone = !at_end && converts_in_threads(catalogue, numbers[i], tables);
    if (!at_end && !alone) {
      const std::string table = folded_name(catalogue_entry(catalogue, numbers[i]).name);
      if (run_tables.insert(table).second) continue;  // it joins the run
      convert_short_entries(catalogue, numbers, tables, begin, i, &tally);
      begin = i;
      run_tables = {table};
      continue;
    }
    convert_short_entries(catalogue, numbers, tables, begin, i, &tally);
    if (alone) convert_short_entries(catalogue, numbers, tables, i, i + 1, &tally);
    begin = i + 1;
    run_tables.clear();
  }
  if (numbers.size() > 1) {
    print_sentence({stdout, kLineEnd}, Sentence::kConversionCount,
                   {std::to_string(tally.converted), std::to_string(tally.failed)});
  }
  return tally.failed == 0 ? 0 : 1;
}

}  // namespace folva
