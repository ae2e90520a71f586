#include "run/batch.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_set>

#include "convert/abscissa.h"
#include "convert/convert_entry.h"
#include "convert/parallel_convert.h"
#include "platform/platform.h"
#include "run/output_claims.h"
#include "run/places.h"
#include "util/failure.h"
#include "util/memory.h"
#include "util/messages.h"
#include "util/text.h"
#include "util/threads.h"

namespace folva {

namespace {

// The entries handed out ahead of the one to be told next: those of up to
// this many catalogues for each worker, so that the workers can each take
// a catalogue of their own (new files in one directory wait for each other
// in the file system), and at most this many entries for each worker.
constexpr std::size_t kCataloguesAheadPerWorker = 2;
constexpr std::size_t kJobsAheadPerWorker = 256;

// How often the calling thread looks at the window while it waits, if no
// worker wakes it: it is woken when the entry it waits for (the next to be
// told) is done, and then tells every entry finished behind it in the same
// turn, so that it is woken once a run of entries, not once an entry,
// which would cost a switch of threads for each, as much as the entry
// itself on few cores.
constexpr std::chrono::milliseconds kLookInterval{20};

// One catalogue as its jobs share it: the catalogue, and its directory as
// shown in messages (escaped as --list shows names).
struct SharedCatalogue {
  std::shared_ptr<const Catalogue> catalogue;
  std::string place;
  FileTime index;  // when INDEX was written, with --update
};

struct Job {
  std::shared_ptr<const SharedCatalogue> shared;  // null: a failure told in `messages`
  bool ends_catalogue = false;                    // the last job of a catalogue (or its failure)
  int number = 0;
  bool alone = false;  // converted by the calling thread, with nothing else running
  bool started = false;
  bool finished = false;
  Failure failure = make_failure(FailureKind::kNone, "");
  std::vector<std::uint64_t> lines;  // of each table written, in the order of the formats
  std::vector<bool> current;         // for each of those: current, left as it was (--update)
  std::uint64_t bytes = 0;           // of the tables written, when counted
  unsigned long repeating = 0;       // classic tables written that repeat an abscissa
  std::string messages;              // the failure, or the catalogue's, in words
  bool refused = false;              // a table another output of the run wrote: told in `messages`
  std::string failure_place;         // a catalogue's failure: its directory as shown
};

// The jobs of one catalogue in the window, by their numbers in the run:
// [begin, end), of which those from `next` on are still to be taken.
struct CatalogueSlot {
  const SharedCatalogue* catalogue = nullptr;  // null: a failure told already
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
  unsigned workers = 0;  // taking its jobs now
};

constexpr std::size_t kNoJob = static_cast<std::size_t>(-1);

// The jobs handed out and not yet told, in order: `window[0]` is job
// number `told` of the run. No job is taken after the first alone job
// that has not been, which the calling thread converts once every job
// before it is told.
struct JobQueue {
  std::mutex mutex;
  std::condition_variable work_ready;
  std::condition_variable job_done;
  std::deque<Job> window;
  std::deque<CatalogueSlot> slots;
  std::size_t told = 0;
  std::size_t first_alone = kNoJob;
  bool closing = false;
};

Job& job_at(JobQueue* queue, std::size_t number) { return queue->window[number - queue->told]; }

// The first alone job not yet started from `from` on, or kNoJob.
std::size_t next_alone(JobQueue* queue, std::size_t from) {
  for (std::size_t n = from; n < queue->told + queue->window.size(); ++n) {
    const Job& job = job_at(queue, n);
    if (job.alone && !job.started) return n;
  }
  return kNoJob;
}

// The catalogue whose next job a worker takes: of those with a job to take
// before the first alone one, the one that the fewest workers work on
// (the earliest of them), so that the workers spread over the catalogues.
CatalogueSlot* slot_to_take(JobQueue* queue) {
  CatalogueSlot* best = nullptr;
  for (CatalogueSlot& slot : queue->slots) {
    if (slot.next == slot.end || slot.next >= queue->first_alone) continue;
    if (slot.workers == 0) return &slot;
    if (best == nullptr || slot.workers < best->workers) best = &slot;
  }
  return best;
}

// Adds a job to the window, in a slot of its catalogue's.
void add_job(JobQueue* queue, Job job) {
  const std::size_t number = queue->told + queue->window.size();
  const bool same_catalogue = !queue->slots.empty() && job.shared != nullptr &&
                              queue->slots.back().catalogue == job.shared.get();
  if (!same_catalogue) queue->slots.push_back({job.shared.get(), number, number, number, 0});
  CatalogueSlot& slot = queue->slots.back();
  ++slot.end;
  // A failure told already is no job to take.
  if (job.finished) slot.next = slot.end;
  if (job.alone && queue->first_alone == kNoJob) queue->first_alone = number;
  queue->window.push_back(std::move(job));
}

// Writes the entry's tables in the order of the formats, stopping at the
// first that fails, so that a failure of the entry is told once.
void run_job_unguarded(const BatchOptions& options, bool count_bytes, Job* job) {
  const Catalogue& catalogue = *job->shared->catalogue;
  const CataloguePlace& place = catalogue.place;
  const IndexEntry entry = catalogue_entry(catalogue, job->number);
  for (const TableChoice& table : options.tables) {
    std::uint64_t lines = 0;
    if (options.update &&
        table_is_current(catalogue, entry, table_file_name(table, entry.name, job->number),
                         job->shared->index)) {
      table_lines(entry, table.format, &lines);
      job->lines.push_back(lines);
      job->current.push_back(true);
      continue;
    }
    job->failure = convert_entry(catalogue, job->number, table, nullptr, &lines);
    if (!job->failure.ok()) {
      // Put into words here, on the worker, so that telling costs nothing.
      const Messages errors{stderr, kLineEnd, &job->messages};
      print_failure(place_messages(errors, place, job->shared->place), job->failure);
      return;
    }
    job->lines.push_back(lines);
    if (table.format == TableFormat::kClassic && classic_repeats_abscissas(entry, lines)) {
      ++job->repeating;
    }
    job->current.push_back(false);
    std::uint64_t size = 0;
    if (count_bytes && inspect_file(join_path(place.output_directory,
                                              table_file_name(table, entry.name, job->number))
                                        .c_str(),
                                    &size) == FileKind::kRegular) {
      job->bytes += size;
    }
  }
}

// run_job_unguarded, where a refused allocation (on a worker thread, which
// nothing else would catch) is the entry's failure (util/memory.h).
void run_job(const BatchOptions& options, bool count_bytes, Job* job) {
  if (job->refused) return;
  const MemoryCatch catching;
  try {
    run_job_unguarded(options, count_bytes, job);
  } catch (const std::bad_alloc&) {
    restore_memory_reserve();
    try {
      job->failure = make_failure(FailureKind::kNoMemory,
                                  catalogue_entry(*job->shared->catalogue, job->number).name);
      job->messages.clear();
      job->lines.clear();
      job->current.clear();
      const Messages errors{stderr, kLineEnd, &job->messages};
      print_failure(place_messages(errors, job->shared->catalogue->place, job->shared->place),
                    job->failure);
    } catch (const std::bad_alloc&) {
      restore_memory_reserve();  // failed, without its words
      job->failure.kind = FailureKind::kNoMemory;
    }
  }
}

// The records of a finished entry for options.record: one for each table
// written or current, and one for the table that failed.
void record_tables(const BatchOptions& options, const Job& job) {
  TableRecord record;
  if (job.shared == nullptr) {
    record.status = TableStatus::kFailed;
    record.catalogue = job.failure_place;
    record.failure = &job.failure;
    record.words = job.messages;
    options.record(record);
    return;
  }
  const Catalogue& catalogue = *job.shared->catalogue;
  const IndexEntry entry = catalogue_entry(catalogue, job.number);
  record.catalogue = catalogue.place.shown;
  record.number = job.number;
  record.data_name = entry.name;
  const std::size_t told = job.failure.ok() ? job.lines.size() : job.lines.size() + 1;
  for (std::size_t i = 0; i < told && i < options.tables.size(); ++i) {
    record.format = options.tables[i].format;
    record.table = join_path(catalogue.place.shown_output,
                             table_file_name(options.tables[i], entry.name, job.number));
    if (i < job.lines.size()) {
      record.status = job.current[i] ? TableStatus::kUpToDate : TableStatus::kWritten;
      record.points = job.lines[i];
    } else {
      record.status = TableStatus::kFailed;
      record.points = 0;
      table_lines(entry, record.format, &record.points);
      record.failure = &job.failure;
      record.words = job.messages;
    }
    options.record(record);
  }
}

// The lines of a finished entry, one for each table written; a script
// watching the output learns of each table as it is finished.
void report(const BatchOptions& options, const Job& job, BatchTally* tally) {
  bool written = false;
  for (const bool current : job.current) written = written || !current;
  std::FILE* const out = options.lines_on_standard_error ? stderr : stdout;
  if (job.shared != nullptr && !options.quiet && written) {
    if (options.before_line) options.before_line(out == stdout);
    const Catalogue& catalogue = *job.shared->catalogue;
    const IndexEntry entry = catalogue_entry(catalogue, job.number);
    // The same words whatever the count, for the scripts that read them.
    for (std::size_t i = 0; i < job.lines.size(); ++i) {
      if (job.current[i]) continue;
      const std::string table = join_path(
          catalogue.place.shown_output, table_file_name(options.tables[i], entry.name, job.number));
      print_sentence({out, kLineEnd}, Sentence::kTableLines,
                     {printable_path(table), std::to_string(job.lines[i])});
    }
    std::fflush(out);
  }
  if (!job.messages.empty()) {
    if (options.before_line) options.before_line(false);
    std::fputs(job.messages.c_str(), stderr);
  }
  if (options.record) record_tables(options, job);
  tally->bytes += job.bytes;
  tally->repeating += job.repeating;
  if (job.shared == nullptr || !job.failure.ok()) {
    ++tally->failed;
    return;
  }
  if (written) {
    ++tally->converted;
  } else {
    ++tally->up_to_date;
  }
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

// Hands out the jobs of catalogue after catalogue, one at a time.
struct JobSource {
  const std::function<bool(CatalogueWork*)>* next;
  std::shared_ptr<const SharedCatalogue> current;
  std::vector<int> numbers;
  std::size_t taken = 0;
  std::unordered_set<std::string> tables;  // the current catalogue's, folded
  bool ended = false;
  OutputClaims claims;          // every table of the run so far
  unsigned long catalogue = 0;  // the current catalogue's number in the run
};

// Claims the job's tables for it (run/output_claims.h); false, with the
// refusal in its messages, when an earlier output of the run is one of
// them.
bool claim_tables(const BatchOptions& options, JobSource* source, Job* job) {
  const Catalogue& catalogue = *source->current->catalogue;
  const CataloguePlace& place = catalogue.place;
  const std::string name = catalogue_entry(catalogue, job->number).name;
  if (!is_plain_file_name(name)) return true;  // refused as it is converted
  const OutputWriter writer{source->catalogue, place.shown, job->number};
  const Messages errors{stderr, kLineEnd, &job->messages};
  for (const TableChoice& table : options.tables) {
    const std::string file = table_file_name(table, name, job->number);
    if (!claim_output(&source->claims, place.output_directory, file, writer,
                      join_path(place.shown_output, file), errors)) {
      return false;
    }
  }
  return true;
}

// The next job, or false when there are no more.
bool next_job(const BatchOptions& options, JobSource* source, BatchTally* tally, Job* job) {
  while (source->current == nullptr || source->taken == source->numbers.size()) {
    source->current = nullptr;
    if (source->ended) return false;
    CatalogueWork work;
    if (!(*source->next)(&work)) {
      source->ended = true;
      return false;
    }
    if (!work.unreadable_directory) ++tally->catalogues;
    if (work.catalogue == nullptr) {
      // A failure of the whole catalogue, told in its turn.
      job->finished = true;
      job->ends_catalogue = !work.unreadable_directory;
      job->messages = std::move(work.messages);
      job->failure = std::move(work.failure);
      job->failure_place = std::move(work.shown);
      return true;
    }
    auto shared = std::make_shared<SharedCatalogue>();
    shared->place = printable_path(work.catalogue->place.shown);
    if (options.update) shared->index = index_time(work.catalogue->place);
    shared->catalogue = std::move(work.catalogue);
    source->current = std::move(shared);
    source->numbers = std::move(work.numbers);
    // A catalogue without entries to convert is told as soon as it is seen.
    if (source->numbers.empty()) ++tally->catalogues_told;
    source->taken = 0;
    source->tables.clear();
    ++source->catalogue;
  }
  const Catalogue& catalogue = *source->current->catalogue;
  job->shared = source->current;
  job->number = source->numbers[source->taken++];
  job->ends_catalogue = source->taken == source->numbers.size();
  ++tally->entries;
  if (!claim_tables(options, source, job)) {
    job->refused = true;
    job->failure = make_failure(FailureKind::kWrite, "");
    return true;
  }
  // A table that an earlier entry of the catalogue may write too where case
  // is ignored (a FAT directory on a system that keeps case) waits until
  // those are done.
  const std::string table_name = table_file_name(
      options.tables.front(), catalogue_entry(catalogue, job->number).name, job->number);
  const bool repeated = !source->tables.insert(folded_name(table_name)).second;
  job->alone = repeated || converts_in_threads(catalogue, job->number, options.tables);
  return true;
}

void work(JobQueue* queue, const BatchOptions& options, bool count_bytes) {
  std::unique_lock<std::mutex> lock(queue->mutex);
  for (;;) {
    CatalogueSlot* slot = nullptr;
    queue->work_ready.wait(lock, [&] {
      slot = slot_to_take(queue);
      return slot != nullptr || queue->closing;
    });
    if (slot == nullptr) return;
    // A deque's elements stay where they are as others are added or the
    // first is removed, so the job is worked on outside the lock; its slot
    // stays until the job is told.
    const std::size_t number = slot->next++;
    Job& job = job_at(queue, number);
    job.started = true;
    ++slot->workers;
    lock.unlock();
    run_job(options, count_bytes, &job);
    lock.lock();
    job.finished = true;
    --slot->workers;
    // Only the job to be told next is waited for; the calling thread then
    // tells every job finished behind it in the same turn.
    if (number == queue->told) queue->job_done.notify_one();
  }
}

}  // namespace

void convert_catalogues(const std::function<bool(CatalogueWork*)>& next, unsigned workers,
                        const BatchOptions& options, BatchTally* tally) {
  JobQueue queue;
  JobSource source{&next, nullptr, {}, 0, {}, false, {}, 0};
  const bool count_bytes = static_cast<bool>(options.tick);
  tally->tables_per_entry = static_cast<unsigned long>(options.tables.size());
  std::vector<std::thread> threads;
  if (workers > 1) {
    start_threads(
        workers, [&] { work(&queue, options, count_bytes); }, &threads);
  }
  const std::size_t helpers = threads.empty() ? 1 : threads.size();
  const std::size_t most_catalogues = kCataloguesAheadPerWorker * helpers;
  const std::size_t most_jobs = kJobsAheadPerWorker * helpers;
  std::unique_lock<std::mutex> lock(queue.mutex);
  for (;;) {
    std::size_t added = 0;
    while (queue.window.size() < most_jobs && queue.slots.size() <= most_catalogues) {
      Job job;
      lock.unlock();
      const bool more = next_job(options, &source, tally, &job);
      lock.lock();
      if (!more) break;
      add_job(&queue, std::move(job));
      ++added;
    }
    // A worker for each job added, at most all of them.
    if (added >= threads.size()) {
      queue.work_ready.notify_all();
    } else {
      for (std::size_t i = 0; i < added; ++i) queue.work_ready.notify_one();
    }
    if (queue.window.empty()) break;
    Job& front = queue.window.front();
    if (!front.started && !front.finished && (front.alone || threads.empty())) {
      // Everything before it is told and nothing after it is taken: the
      // calling thread converts it, with the threads of its own it may use.
      front.started = true;
      ++queue.slots.front().next;
      lock.unlock();
      run_job(options, count_bytes, &front);
      lock.lock();
      front.finished = true;
      // The workers may go on past it now.
      if (queue.first_alone == queue.told) queue.first_alone = next_alone(&queue, queue.told + 1);
      queue.work_ready.notify_all();
    }
    while (!front.finished) {
      queue.job_done.wait_for(lock, kLookInterval);
      if (!front.finished && options.tick) {
        lock.unlock();
        options.tick(*tally);
        lock.lock();
      }
    }
    // Every job finished at the front is told in this turn, so that a run
    // of quick jobs (entries that fail at once) costs one turn of the
    // window, not a turn and a wake-up each.
    do {
      lock.unlock();
      report(options, queue.window.front(), tally);
      if (queue.window.front().ends_catalogue) ++tally->catalogues_told;
      if (options.tick) options.tick(*tally);
      lock.lock();
      queue.window.pop_front();
      ++queue.told;
      if (queue.told == queue.slots.front().end) queue.slots.pop_front();
    } while (!queue.window.empty() && queue.window.front().finished);
    // The workers wait for nothing the telling frees but room for jobs,
    // which the next turn adds; an alone job is this thread's.
  }
  queue.closing = true;
  lock.unlock();
  queue.work_ready.notify_all();
  join_threads(&threads);
}

void warn_repeated_abscissas(const BatchTally& tally) {
  if (tally.repeating == 0) return;
  const Messages errors{stderr, kLineEnd};
  if (tally.repeating == 1) {
    print_sentence(errors, Sentence::kRepeatsAbscissasOne);
  } else {
    print_sentence(errors, Sentence::kRepeatsAbscissas, {std::to_string(tally.repeating)});
  }
}

}  // namespace folva
