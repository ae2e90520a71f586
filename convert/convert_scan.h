// A scan's samples become a table's lines: read from the data file in
// whole blocks and written to the output file, in one thread or, for a
// large scan, in several.
#ifndef FOLVA_CONVERT_CONVERT_SCAN_H_
#define FOLVA_CONVERT_CONVERT_SCAN_H_

#include <cstdint>
#include <cstdio>

#include "catalogue/index_format.h"
#include "convert/samples.h"
#include "convert/table_format.h"
#include "platform/platform.h"
#include "util/failure.h"

namespace folva {

// Writes `layout.header` and then the `lines` lines of the entry's range in
// `layout.format` to `text`, reading the samples from `data` in whole
// blocks, never more blocks than the range needs. Prints nothing: returns
// no failure, or what failed on which file (the data file ended early or
// could not be read, the table could not be written, the buffers were
// refused: kNoMemory), and the caller discards `text` after a failure. A
// large scan is formatted in several threads (convert/parallel_convert.h),
// a small one in the calling thread; the bytes are the same.
Failure convert_scan(const IndexEntry& entry, std::uint64_t lines, std::FILE* data,
                     OutputFile* text, const TableLayout& layout);

// The single-threaded conversion that convert_scan uses for small scans:
// the lines appended to `text` in buffers sized to the scan.
Failure convert_scan_in_one_thread(const IndexEntry& entry, std::uint64_t lines, std::FILE* data,
                                   OutputFile* text, const TableLayout& layout);

}  // namespace folva

#endif  // FOLVA_CONVERT_CONVERT_SCAN_H_
