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

namespace folva {

// Writes `layout.header` and then the `lines` lines of the entry's range in
// `layout.format` to `text`, reading the samples from `data` in whole
// blocks, never more blocks than the range needs. Reports nothing itself: the caller names the file
// that failed and discards `text` after a failure. A large scan is formatted in several threads
// (convert/parallel_convert.h), a small one in the calling thread; the bytes are the same.
ConvertStatus convert_scan(const IndexEntry& entry, std::uint64_t lines, std::FILE* data,
                           OutputFile* text, const TableLayout& layout);

// The single-threaded conversion that convert_scan uses for small scans:
// the lines appended to `text` in buffers sized to the scan.
ConvertStatus convert_scan_in_one_thread(const IndexEntry& entry, std::uint64_t lines,
                                         std::FILE* data, OutputFile* text,
                                         const TableLayout& layout);

}  // namespace folva

#endif  // FOLVA_CONVERT_CONVERT_SCAN_H_
