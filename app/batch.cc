#include "app/batch.h"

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

#include "app/named_entries.h"
#include "app/places.h"
#include "convert/abscissa.h"
#include "convert/convert_entry.h"
#include "convert/parallel_convert.h"
#include "platform/platform.h"
#include "util/failure.h"
#include "util/memory.h"
#include "util/messages.h"
#include "util/text.h"
#include "util/threads.h"

namespace folva {

namespace {

// A catalogue of fewer small entries than this is converted on the calling
// thread: starting threads would cost more than it saves.
constexpr std::size_t kLeastEntriesForThreads = 8;

// Entries handed out ahead of the one to be told next, for each worker:
// enough that no worker waits for the telling, few enough that only a few
// catalogues are held at once.
constexpr std::size_t kJobsAheadPerWorker = 4;

// How often the calling thread wakes to call the tick while it waits.
constexpr std::chrono::milliseconds kTickInterval{100};

// One catalogue as its jobs share it: the catalogue, and its directory as
// shown in messages (escaped as --list shows names).
struct SharedCatalogue {
  std::shared_ptr<const Catalogue> catalogue;
  std::string place;
};

struct Job {
  std::shared_ptr<const SharedCatalogue> shared;  // null: a failure told in `messages`
  int number = 0;
  bool alone = false;  // converted by the calling thread, with nothing else running
  bool finished = false;
  Failure failure = make_failure(FailureKind::kNone, "");
  std::vector<std::uint64_t> lines;  // of each table written, in the order of the formats
  std::uint64_t bytes = 0;           // of the tables written, when counted
  std::string messages;              // the failure, or the catalogue's, in words
};

// The jobs handed out and not yet told, in order: `window[0]` is job
// number `told`, and `started` jobs from it on have been taken.
struct JobQueue {
  std::mutex mutex;
  std::condition_variable work_ready;
  std::condition_variable job_done;
  std::deque<Job> window;
  std::size_t started = 0;  // counted from window[0]
  bool closing = false;
};

// Writes the entry's tables in the order of the formats, stopping at the
// first that fails, so that a failure of the entry is told once.
void run_job_unguarded(const BatchOptions& options, bool count_bytes, Job* job) {
  const Catalogue& catalogue = *job->shared->catalogue;
  const CataloguePlace& place = catalogue.place;
  const IndexEntry entry = catalogue_entry(catalogue, job->number);
  for (const TableChoice& table : options.tables) {
    std::uint64_t lines = 0;
    job->failure = convert_entry(catalogue, job->number, table, nullptr, &lines);
    if (!job->failure.ok()) {
      // Put into words here, on the worker, so that telling costs nothing.
      const Messages errors{stderr, kLineEnd, &job->messages};
      print_failure(place_messages(errors, place, job->shared->place), job->failure);
      return;
    }
    job->lines.push_back(lines);
    std::uint64_t size = 0;
    if (count_bytes &&
        inspect_file(
            join_path(place.output_directory, entry.name + table_extension(table.format)).c_str(),
            &size) == FileKind::kRegular) {
      job->bytes += size;
    }
  }
}

// run_job_unguarded, where a refused allocation (on a worker thread, which
// nothing else would catch) is the entry's failure (util/memory.h).
void run_job(const BatchOptions& options, bool count_bytes, Job* job) {
  try {
    run_job_unguarded(options, count_bytes, job);
  } catch (const std::bad_alloc&) {
    restore_memory_reserve();
    try {
      job->failure = make_failure(FailureKind::kNoMemory,
                                  catalogue_entry(*job->shared->catalogue, job->number).name);
      job->messages.clear();
      const Messages errors{stderr, kLineEnd, &job->messages};
      print_failure(place_messages(errors, job->shared->catalogue->place, job->shared->place),
                    job->failure);
    } catch (const std::bad_alloc&) {
      restore_memory_reserve();  // failed, without its words
      job->failure.kind = FailureKind::kNoMemory;
    }
  }
}

// The lines of a finished entry, one for each table written; a script
// watching the output learns of each table as it is finished.
void report(const BatchOptions& options, const Job& job, BatchTally* tally) {
  if (job.shared != nullptr && !options.quiet) {
    const Catalogue& catalogue = *job.shared->catalogue;
    const IndexEntry entry = catalogue_entry(catalogue, job.number);
    // The same words whatever the count, for the scripts that read them.
    for (std::size_t i = 0; i < job.lines.size(); ++i) {
      const std::string table = join_path(catalogue.place.shown_output,
                                          entry.name + table_extension(options.tables[i].format));
      print_sentence({stdout, kLineEnd}, Sentence::kTableLines,
                     {printable_name(table), std::to_string(job.lines[i])});
    }
    std::fflush(stdout);
  }
  if (!job.messages.empty()) std::fputs(job.messages.c_str(), stderr);
  tally->bytes += job.bytes;
  if (job.shared == nullptr || !job.failure.ok()) {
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

// Hands out the jobs of catalogue after catalogue, one at a time.
struct JobSource {
  const std::function<bool(CatalogueWork*)>* next;
  std::shared_ptr<const SharedCatalogue> current;
  std::vector<int> numbers;
  std::size_t taken = 0;
  std::unordered_set<std::string> tables;  // the current catalogue's, folded
  bool ended = false;
};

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
    if (work.is_catalogue) ++tally->catalogues;
    if (work.catalogue == nullptr) {
      // A failure of the whole catalogue, told in its turn.
      job->finished = true;
      job->messages = std::move(work.messages);
      return true;
    }
    auto shared = std::make_shared<SharedCatalogue>();
    shared->place = printable_name(work.catalogue->place.shown);
    shared->catalogue = std::move(work.catalogue);
    source->current = std::move(shared);
    source->numbers = std::move(work.numbers);
    source->taken = 0;
    source->tables.clear();
  }
  const Catalogue& catalogue = *source->current->catalogue;
  job->shared = source->current;
  job->number = source->numbers[source->taken++];
  // A table that an earlier entry of the catalogue may write too (the same
  // name, or one where case is ignored) waits until those are done.
  const bool repeated =
      !source->tables.insert(folded_name(catalogue_entry(catalogue, job->number).name)).second;
  job->alone = repeated || converts_in_threads(catalogue, job->number, options.tables);
  ++tally->entries;
  return true;
}

// Whether a worker may take the next job: passes over failures told
// already, and stops at a job that the calling thread converts alone.
bool can_take(JobQueue* queue) {
  while (queue->started < queue->window.size() && queue->window[queue->started].finished) {
    ++queue->started;
  }
  return queue->started < queue->window.size() && !queue->window[queue->started].alone;
}

void work(JobQueue* queue, const BatchOptions& options, bool count_bytes) {
  std::unique_lock<std::mutex> lock(queue->mutex);
  for (;;) {
    queue->work_ready.wait(lock, [&] { return can_take(queue) || queue->closing; });
    if (!can_take(queue)) return;
    // A deque's elements stay where they are as others are added or the
    // first is removed, so the job is worked on outside the lock.
    Job& job = queue->window[queue->started++];
    lock.unlock();
    run_job(options, count_bytes, &job);
    lock.lock();
    job.finished = true;
    queue->job_done.notify_one();
  }
}

}  // namespace

void convert_catalogues(const std::function<bool(CatalogueWork*)>& next, unsigned workers,
                        const BatchOptions& options, BatchTally* tally) {
  JobQueue queue;
  JobSource source{&next, nullptr, {}, 0, {}, false};
  const bool count_bytes = static_cast<bool>(options.tick);
  std::vector<std::thread> threads;
  if (workers > 1) {
    start_threads(
        workers, [&] { work(&queue, options, count_bytes); }, &threads);
  }
  const std::size_t capacity = kJobsAheadPerWorker * (threads.empty() ? 1 : threads.size());
  std::unique_lock<std::mutex> lock(queue.mutex);
  for (;;) {
    bool added = false;
    while (queue.window.size() < capacity) {
      Job job;
      lock.unlock();
      const bool more = next_job(options, &source, tally, &job);
      lock.lock();
      if (!more) break;
      queue.window.push_back(std::move(job));
      added = true;
    }
    if (added) queue.work_ready.notify_all();
    if (queue.window.empty()) break;
    Job& front = queue.window.front();
    if (!front.finished && queue.started == 0 && (front.alone || threads.empty())) {
      // Everything before it is told and nothing after it is taken: the
      // calling thread converts it, with the threads of its own it may use.
      queue.started = 1;
      lock.unlock();
      run_job(options, count_bytes, &front);
      lock.lock();
      front.finished = true;
    }
    while (!front.finished) {
      queue.job_done.wait_for(lock, kTickInterval);
      if (!front.finished && options.tick) {
        lock.unlock();
        options.tick(*tally);
        lock.lock();
      }
    }
    lock.unlock();
    report(options, front, tally);
    if (options.tick) options.tick(*tally);
    lock.lock();
    queue.window.pop_front();
    if (queue.started > 0) --queue.started;
    // The next may be a job the workers waited for, or an alone one.
    queue.work_ready.notify_all();
  }
  queue.closing = true;
  lock.unlock();
  queue.work_ready.notify_all();
  join_threads(&threads);
}

int convert_entries(const std::vector<EntryRange>& ranges, const CataloguePlace& place,
                    const BatchOptions& options) {
  auto catalogue = std::make_shared<Catalogue>();
  catalogue->place = place;
  std::vector<int> numbers;
  const int status = read_named_entries(ranges, true, catalogue.get(), &numbers);
  if (status != 0) return status;
  const std::size_t count = numbers.size();
  bool handed = false;
  const auto next = [&](CatalogueWork* work) {
    if (handed) return false;
    handed = true;
    work->catalogue = catalogue;
    work->numbers = std::move(numbers);
    return true;
  };
  BatchTally tally;
  convert_catalogues(next, count < kLeastEntriesForThreads ? 0 : worker_threads(), options, &tally);
  if (count > 1) {
    print_sentence({stdout, kLineEnd}, Sentence::kConversionCount,
                   {std::to_string(tally.converted), std::to_string(tally.failed)});
  }
  return tally.failed == 0 ? 0 : 1;
}

}  // namespace folva
