#include "convert/parallel_convert.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "convert/abscissa.h"
#include "util/memory.h"
#include "util/threads.h"

namespace folva {
namespace {

// Below this many lines one thread is as fast: starting the threads and
// handing the chunks over cost about what they save (on 15 cores the two
// break even at 300 to 400 thousand lines; threads take 0.7 times as long
// at 800 thousand).
constexpr std::uint64_t kParallelThreshold = 500000;

// A chunk of this many lines formats in about 0.1 ms, long against the
// hand-over, and takes about 400 KiB of buffers.
constexpr std::size_t kChunkLines = 16384;

// Buffers per worker: one being formatted or written, one filled and waiting.
constexpr std::size_t kBuffersPerWorker = 2;

// How many of the range's values lie in the binade where the step is
// exactly half a unit.
double lines_in_halfway_binade(const IndexEntry& entry) {
  double low = 0;
  double high = 0;
  halfway_binade(entry.step, &low, &high);
  low = std::max(entry.start, low);
  high = std::min(entry.end, high);
  return high > low ? (high - low) / entry.step : 0;
}

// One chunk of lines with its buffers.
struct Chunk {
  std::uint64_t index = 0;  // position in the scan, in chunks
  std::size_t lines = 0;
  LinePosition first;  // its first line, with the classic's exact abscissa
  unsigned char* samples = nullptr;
  char* text = nullptr;
  std::size_t text_size = 0;
};

// What the reader, the workers and the writer share: everything under
// `mutex` but the entry, the format, the header and the text file, which
// are set before the threads start. A chunk goes from `free` to the
// reader, to `ready`, to a worker, to `formatted`, to the writer and back
// to `free`.
struct Pipeline {
  std::mutex mutex;
  std::condition_variable chunk_ready;      // a chunk to format, or the end
  std::condition_variable chunk_formatted;  // the next chunk to write may be there
  std::condition_variable buffer_free;      // a chunk's buffers to fill
  std::vector<Chunk*> ready;                // a ring: read, in order, waiting for a worker
  std::size_t ready_first = 0;
  std::size_t ready_count = 0;
  // Formatted chunks waiting for the writer, chunk i at i % size: the
  // chunks in flight are no more than the buffers and follow one another.
  std::vector<Chunk*> formatted;
  std::vector<Chunk*> free;
  std::vector<Chunk*> writing;  // the writer's own, outside the lock: the chunks it writes next
  bool reading_done = false;
  std::uint64_t chunks = 0;      // in the whole scan
  std::uint64_t written = 0;     // chunks written, in order
  std::uint64_t table_size = 0;  // the bytes written, the header's included
  bool failed = false;
  std::uint64_t failed_chunk = 0;
  Failure failure;
  const IndexEntry* entry = nullptr;
  TableFormat format = TableFormat::kClassic;
  const std::string* header = nullptr;
  OutputFile* text = nullptr;  // written by the writer alone
};

// Records a failure unless an earlier chunk already failed, and wakes every
// thread to stop. Under the lock.
void fail(Pipeline* p, std::uint64_t chunk, Failure failure) {
  if (!p->failed || chunk < p->failed_chunk) {
    p->failed = true;
    p->failed_chunk = chunk;
    p->failure = std::move(failure);
  }
  p->chunk_ready.notify_all();
  p->chunk_formatted.notify_all();
  p->buffer_free.notify_all();
}

// A worker: takes the next chunk read and formats it in its buffer, for
// the writer.
void work(Pipeline* p) {
  std::unique_lock<std::mutex> lock(p->mutex);
  for (;;) {
    p->chunk_ready.wait(lock, [p] { return p->failed || p->reading_done || p->ready_count > 0; });
    if (p->failed || p->ready_count == 0) return;
    Chunk* chunk = p->ready[p->ready_first];
    p->ready_first = (p->ready_first + 1) % p->ready.size();
    --p->ready_count;
    lock.unlock();

    LinePosition at = chunk->first;
    char* end =
        format_table_lines(chunk->text, p->format, *p->entry, &at, chunk->samples, chunk->lines);
    chunk->text_size = static_cast<std::size_t>(end - chunk->text);

    lock.lock();
    p->formatted[chunk->index % p->formatted.size()] = chunk;
    if (chunk->index == p->written) p->chunk_formatted.notify_one();
  }
}

// The writer, the text file's only one: the header, then the formatted
// chunks' bytes in their order, with plain sequential writes, so that no
// two threads ever wait on the file's lock in the kernel. Every chunk
// formatted in a row from the next one is written before the lock is
// taken again.
void write_chunks(Pipeline* p) {
  if (!p->header->empty() && !output_write(p->text, p->header->data(), p->header->size())) {
    std::lock_guard<std::mutex> lock(p->mutex);
    fail(p, 0, make_failure(FailureKind::kWrite, p->text->target, p->text->error_code));
    return;
  }
  std::unique_lock<std::mutex> lock(p->mutex);
  p->table_size = p->header->size();
  std::vector<Chunk*>& run = p->writing;
  const std::size_t slots = p->formatted.size();
  while (p->written < p->chunks) {
    Chunk** slot = &p->formatted[p->written % slots];
    p->chunk_formatted.wait(lock, [p, slot] { return p->failed || *slot != nullptr; });
    if (p->failed) return;
    run.clear();
    for (std::uint64_t i = p->written; i < p->chunks; ++i) {
      Chunk** next = &p->formatted[i % slots];
      if (*next == nullptr) break;
      run.push_back(*next);
      *next = nullptr;
    }
    lock.unlock();

    std::size_t done = 0;
    std::uint64_t size = 0;
    for (; done < run.size(); ++done) {
      if (!output_write(p->text, run[done]->text, run[done]->text_size)) break;
      size += run[done]->text_size;
    }

    lock.lock();
    p->table_size += size;
    p->written += done;
    for (Chunk* chunk : run) p->free.push_back(chunk);
    if (done < run.size()) {
      fail(p, run[done]->index,
           make_failure(FailureKind::kWrite, p->text->target, p->text->error_code));
      return;
    }
    p->buffer_free.notify_one();
  }
}

// Stops the threads that started when the conversion cannot go on in them;
// nothing was read yet.
void abandon(Pipeline* p) {
  std::lock_guard<std::mutex> lock(p->mutex);
  p->failed = true;
  p->chunk_ready.notify_all();
  p->chunk_formatted.notify_all();
  p->buffer_free.notify_all();
}

// The calling thread's part: reads every chunk's samples in order and works
// out its first abscissa, stopping at the first failure anywhere.
void read_chunks(Pipeline* p, const IndexEntry& entry, std::uint64_t lines, std::FILE* data,
                 std::size_t chunk_lines) {
  LinePosition at = first_line_position(entry);
  std::uint64_t remaining = lines;
  for (std::uint64_t index = 0; remaining > 0; ++index) {
    Chunk* chunk = nullptr;
    {
      std::unique_lock<std::mutex> lock(p->mutex);
      p->buffer_free.wait(lock, [p] { return p->failed || !p->free.empty(); });
      if (p->failed) return;
      chunk = p->free.back();
      p->free.pop_back();
    }
    std::size_t count = 0;
    Failure read = read_samples(data, entry.name, remaining, chunk_lines / kSamplesPerBlock,
                                chunk->samples, &count);
    if (!read.ok()) {
      std::lock_guard<std::mutex> lock(p->mutex);
      fail(p, index, std::move(read));
      return;
    }
    chunk->index = index;
    chunk->lines = count;
    chunk->first = at;
    skip_lines(p->format, entry, &at, count);
    remaining -= count;
    std::lock_guard<std::mutex> lock(p->mutex);
    p->ready[(p->ready_first + p->ready_count++) % p->ready.size()] = chunk;
    p->chunk_ready.notify_one();
  }
}

}  // namespace

bool plan_parallel_conversion(const IndexEntry& entry, std::uint64_t lines, TableFormat format,
                              ParallelPlan* plan) {
  if (lines < kParallelThreshold) return false;  // and the cores are not even asked for
  const unsigned workers = worker_threads();
  if (workers < 2) return false;
  if (format == TableFormat::kClassic &&
      lines_in_halfway_binade(entry) > static_cast<double>(kChunkLines)) {
    return false;
  }
  plan->chunk_lines = kChunkLines;
  plan->workers = workers;
  plan->buffers = kBuffersPerWorker * plan->workers;
  return true;
}

bool convert_scan_in_threads(const IndexEntry& entry, std::uint64_t lines, std::FILE* data,
                             OutputFile* text, const TableLayout& layout, const ParallelPlan& plan,
                             Failure* failure) {
  const std::size_t samples_size =
      (plan.chunk_lines + kSamplesPerBlock - 1) / kSamplesPerBlock * sizeof(SampleBlock);
  const std::size_t text_size = plan.chunk_lines * table_line_room(layout.format);
  // Left uninitialised: only the pages the chunks fill become resident.
  // Where the memory is refused (a limit such as `ulimit -v`), the smaller
  // buffers of the one-thread conversion may still be had.
  const std::unique_ptr<unsigned char[]> samples =
      allocate_array<unsigned char>(plan.buffers * samples_size);
  const std::unique_ptr<char[]> texts = allocate_array<char>(plan.buffers * text_size);
  std::vector<Chunk> chunks;
  Pipeline p;
  if (!samples || !texts || !resize_values(&chunks, plan.buffers) ||
      !resize_values(&p.ready, plan.buffers) || !resize_values(&p.formatted, plan.buffers) ||
      !reserve_values(&p.free, plan.buffers) || !reserve_values(&p.writing, plan.buffers)) {
    return false;
  }
  p.entry = &entry;
  p.format = layout.format;
  p.header = &layout.header;
  p.text = text;
  p.chunks = (lines + plan.chunk_lines - 1) / plan.chunk_lines;
  for (std::size_t i = 0; i < plan.buffers; ++i) {
    chunks[i].samples = samples.get() + i * samples_size;
    chunks[i].text = texts.get() + i * text_size;
    p.free.push_back(&chunks[i]);
  }
  const auto writing = [&p] { write_chunks(&p); };
  const auto formatting = [&p] { work(&p); };
  std::vector<std::thread> writer;
  if (start_threads(1, writing, &writer) == 0) return false;
  std::vector<std::thread> workers;
  if (start_threads(plan.workers, formatting, &workers) == 0) {
    abandon(&p);
    join_threads(&writer);
    return false;
  }
  // Only once the threads run, since reserving makes the file as long as
  // the bound, which only this conversion cuts back. Harmless when it
  // fails: the writes then allocate as they go.
  output_reserve(text, table_file_size_bound(layout, entry, lines));
  read_chunks(&p, entry, lines, data, plan.chunk_lines);
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.reading_done = true;
    p.chunk_ready.notify_all();
  }
  join_threads(&workers);
  join_threads(&writer);

  if (p.failed) {
    *failure = std::move(p.failure);
  } else if (!output_set_size(text, p.table_size)) {
    *failure = make_failure(FailureKind::kWrite, text->target, text->error_code);
  } else {
    *failure = Failure();
  }
  return true;
}

}  // namespace folva
