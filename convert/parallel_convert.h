// The conversion of a large scan in several threads, on the ordered-work
// engine (util/ordered_workers.h): a fixed pool of worker threads takes
// the chunks of lines in order, each reading its chunk's samples from the
// data file and working out where its first line stands, then formats it
// into its buffers beside the others; the calling thread, the text file's
// only writer, appends the header and the chunks' bytes in their order to
// the file, which is preallocated and cut to its exact size at the end. A
// fixed set of buffers (the engine's window) bounds the memory whatever
// the scan's length. The bytes are those of the single-threaded
// conversion.
#ifndef FOLVA_CONVERT_PARALLEL_CONVERT_H_
#define FOLVA_CONVERT_PARALLEL_CONVERT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "convert/convert_scan.h"
#include "convert/samples.h"
#include "convert/table_format.h"

namespace folva {

struct ParallelPlan {
  std::size_t chunk_lines = 0;  // lines a chunk holds, a multiple of kSamplesPerBlock
  unsigned workers = 0;         // threads that format chunks (the writer besides)
  std::size_t buffers = 0;      // chunks in flight at once, each in its own buffers
};

// Whether the scan is worth converting in threads, and how: false for a
// small scan (starting threads costs more than they save), for a process
// that may use fewer than three cores (two gain too little), and for a step that lies exactly
// halfway between two units of a binade holding a large part of the range, in the classic format
// (there the sums depend on x and each chunk's first abscissa would take as many additions as the
// lines; the other formats compute each abscissa anew).
bool plan_parallel_conversion(const IndexEntry& entry, std::uint64_t lines, TableFormat format,
                              ParallelPlan* plan);

// convert_scan's conversion in threads, by `plan`, with as many of its
// workers as the system starts (none: the calling thread takes the chunks
// in turn, with the same bytes). At the first failure (a write, the data
// file's end or a read error) every thread stops; *failure is that of the
// earliest chunk failing, one of those the single-threaded conversion
// gives, and `text` holds an unfinished table, to be discarded. Returns
// false, having read and written nothing, when its buffers cannot be had.
bool convert_scan_in_threads(const IndexEntry& entry, std::uint64_t lines, std::FILE* data,
                             OutputFile* text, const TableLayout& layout, const ParallelPlan& plan,
                             Failure* failure);

}  // namespace folva

#endif  // FOLVA_CONVERT_PARALLEL_CONVERT_H_
