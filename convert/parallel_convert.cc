#include "convert/parallel_convert.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "convert/abscissa.h"
#include "util/memory.h"
#include "util/ordered_workers.h"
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

// The chunks and workers of a format, by the bytes a line takes: the
// calling thread's writes into the file's pages (about 3 GB/s) bound the
// conversion, and a worker formats GSAS's lines (about 22 bytes) at about
// 4 GB/s and the CIF's counts (about 4 bytes) at about 2 GB/s, so a few
// workers keep the writer busy, and more only take cores from it and from
// each other on a loaded machine (measured on a 20-million-point scan:
// with 8 workers 1.3 times the time of 4). Their chunks hold about 600
// KiB of text, so that a chunk's hand-over and write call weigh little
// (the CIF in chunks of 16384 lines of 70 KiB took 1.2 to 1.6 times cp of
// its table, in chunks of 131072 lines 1.0 to 1.2 times).
struct FormatPlan {
  std::size_t chunk_lines;
  unsigned most_workers;  // 0: as many as worker_threads()
};

FormatPlan format_plan(TableFormat format) {
  switch (format) {
    case TableFormat::kGsas:
      return {32768, 4};
    case TableFormat::kCif:
      return {131072, 4};
    case TableFormat::kClassic:
    case TableFormat::kXy:
    case TableFormat::kXye:
    case TableFormat::kCsv:
      break;
  }
  return {kChunkLines, 0};
}

// On fewer cores than this, threads gain too little for what they cost: held
// to two cores, 20 million lines took 0.93 times one thread's time (0.70 to
// 1.33 over nine pairs) for 1.11 times its CPU; held to three, 0.65 times.
constexpr unsigned kLeastCoresForThreads = 3;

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

// One chunk of lines with its buffers; chunk i of the scan is in buffer
// i % buffers.
struct Chunk {
  std::size_t lines = 0;
  LinePosition first;  // its first line, with the classic's exact abscissa
  unsigned char* samples = nullptr;
  char* text = nullptr;
  std::size_t text_size = 0;
};

}  // namespace

bool plan_parallel_conversion(const IndexEntry& entry, std::uint64_t lines, TableFormat format,
                              ParallelPlan* plan) {
  if (lines < kParallelThreshold) return false;  // and the cores are not even asked for
  if (core_threads() < kLeastCoresForThreads) return false;
  const unsigned workers = worker_threads();
  if (format == TableFormat::kClassic &&
      lines_in_halfway_binade(entry) > static_cast<double>(kChunkLines)) {
    return false;
  }
  const FormatPlan by_format = format_plan(format);
  plan->chunk_lines = by_format.chunk_lines;
  plan->workers = by_format.most_workers != 0 && by_format.most_workers < workers
                      ? by_format.most_workers
                      : workers;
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
  if (!samples || !texts || !resize_values(&chunks, plan.buffers)) return false;
  for (std::size_t i = 0; i < plan.buffers; ++i) {
    chunks[i].samples = samples.get() + i * samples_size;
    chunks[i].text = texts.get() + i * text_size;
  }
  // Reserving makes the file as long as the bound; it is cut to the
  // table's size at the end. Harmless when it fails: the writes then
  // allocate as they go.
  output_reserve(text, table_file_size_bound(layout, entry, lines));
  if (!layout.header.empty() && !output_write(text, layout.header.data(), layout.header.size())) {
    *failure = make_failure(FailureKind::kWrite, text->target, text->error_code);
    return true;
  }

  // The reading, on the worker that takes each chunk, in order.
  LinePosition at = first_line_position(entry);
  std::uint64_t remaining = lines;
  Failure read_failure;
  // The writing, on the calling thread, the text file's only writer: plain
  // sequential writes, so that no two threads ever wait on the file's lock
  // in the kernel.
  std::uint64_t table_size = layout.header.size();
  bool write_failed = false;

  OrderedWork work;
  work.count = static_cast<std::size_t>((lines + plan.chunk_lines - 1) / plan.chunk_lines);
  work.workers = plan.workers;
  work.window = plan.buffers;
  work.take = [&](std::size_t i) {
    Chunk& chunk = chunks[i % plan.buffers];
    read_failure = read_samples(data, entry.name, remaining, plan.chunk_lines / kSamplesPerBlock,
                                chunk.samples, &chunk.lines);
    if (!read_failure.ok()) return false;
    chunk.first = at;
    skip_lines(layout.format, entry, &at, chunk.lines);
    remaining -= chunk.lines;
    return true;
  };
  work.job = [&](std::size_t i) {
    Chunk& chunk = chunks[i % plan.buffers];
    LinePosition first = chunk.first;
    char* end =
        format_table_lines(chunk.text, layout.format, entry, &first, chunk.samples, chunk.lines);
    chunk.text_size = static_cast<std::size_t>(end - chunk.text);
  };
  work.done = [&](std::size_t i) {
    const Chunk& chunk = chunks[i % plan.buffers];
    if (!output_write(text, chunk.text, chunk.text_size)) {
      write_failed = true;
      return false;
    }
    table_size += chunk.text_size;
    return true;
  };
  run_in_order(work);

  // A chunk is written only once it and every chunk before it were read,
  // so a failed write is the earlier failure.
  if (write_failed) {
    *failure = make_failure(FailureKind::kWrite, text->target, text->error_code);
  } else if (!read_failure.ok()) {
    *failure = std::move(read_failure);
  } else if (!output_set_size(text, table_size)) {
    *failure = make_failure(FailureKind::kWrite, text->target, text->error_code);
  } else {
    *failure = Failure();
  }
  return true;
}

}  // namespace folva
