// The program driver: the run sequence from the dialogue to the finished
// text file, the scan conversion and its line formatter.
#ifndef FOLVA_DRIVER_DRIVER_H_
#define FOLVA_DRIVER_DRIVER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "catalogue/catalogue.h"
#include "platform/platform.h"

namespace folva {

// A data file is a sequence of blocks of 64 little-endian 16-bit samples.
inline constexpr std::size_t kBlockSize = kRecordSize;
inline constexpr std::size_t kSamplesPerBlock = kBlockSize / 2;

// One block of a data file, exactly as stored.
struct SampleBlock {
  unsigned char bytes[kBlockSize];
};

// Samples are read this many blocks (64 KiB) at a time, never past the
// range.
inline constexpr std::size_t kBlocksPerRead = 512;

// The blocks that hold a scan's `lines` samples, at most kBlocksPerRead:
// the size of a reading buffer no larger than the scan needs.
inline std::size_t read_blocks_for(std::uint64_t lines) {
  const std::uint64_t needed = (lines + kSamplesPerBlock - 1) / kSamplesPerBlock;
  return needed < kBlocksPerRead ? static_cast<std::size_t>(needed) : kBlocksPerRead;
}

// The longest line format_line writes: "4294967295.99\t16776704\r\n", 24
// bytes (the abscissas of an entry stay below 4294967.295, 21 bytes).
inline constexpr std::size_t kMaxLineSize = 24;

// The abscissa x times 100, rounded to the nearest integer with an exact
// tie going to the even neighbour: the digits "%.2f" prints. Exact for every
// double from 0 to 2^40; computed in integer arithmetic from the double's
// mantissa and exponent. Like the C library in its default state, it
// assumes round-to-nearest and the "C" locale's decimal point, neither of
// which the program ever changes.
std::uint64_t round_hundredths(double x);

// The intensity a table's line gives for a sample: s*s/256 rounded to a whole
// number. It is never a tie, so adding half and shifting rounds it exactly;
// the square is taken in 32 bits, where 65535^2 + 128 still fits.
inline std::uint32_t line_intensity(std::uint16_t sample) {
  const std::uint32_t s = sample;
  return (s * s + 128) >> 8;
}

// Writes one text line, the bytes that "%6.2f\t%6.0f" followed by CR LF
// gives for x and s*s/256, at `out` (which has room for kMaxLineSize bytes)
// and returns the end of what it wrote. x must lie in [0, 2^32).
char* format_line(char* out, double x, std::uint16_t sample);

// The lines of `count` abscissas x, x + step, ... (each sum rounded to
// double, as the conversion adds them) with the samples stored at
// `samples` (as in a block), exactly as format_line writes them, at `out`
// (room for count * kMaxLineSize bytes). Leaves the next abscissa in *x and
// returns the end of what it wrote.
char* format_lines(char* out, double* x, double step, const unsigned char* samples,
                   std::size_t count);

// Adds `step` to *x up to n times, each sum rounded to double exactly as the
// conversion adds them one by one, stopping once x reaches `limit` or when an
// addition would not move x. Returns the number of additions made. Runs of
// additions within one binade are made at once, so the cost grows with the
// binades crossed, not with n.
std::uint64_t advance_abscissa(double* x, double step, double limit, std::uint64_t n);

// The binade [*low, *high) (two powers of two) in which `step`, positive and
// finite, lies exactly halfway between two units: the one binade where sums
// x + step round to even, so depend on x, and advance_abscissa adds one by
// one.
void halfway_binade(double step, double* low, double* high);

// How many lines an entry's range gives: the values start, start + step,
// ... (each sum rounded to double) that are below end - 0.00001. False when
// the range is not empty and the additions never move x (a step of 0).
bool count_lines(const IndexEntry& entry, std::uint64_t* lines);

// An upper bound of the size of a table of `lines` lines of the entry: each
// line as wide as its abscissa's integer part and any intensity can make it.
std::uint64_t table_size_bound(const IndexEntry& entry, std::uint64_t lines);

enum class ConvertStatus {
  kDone,
  kDataShort,      // the data file ended before the last needed sample
  kDataReadError,  // reading the data file failed
  kWriteError,     // writing the text file failed
};

// Reads the samples of a scan's next lines into `samples` (room for
// `blocks` blocks), in whole blocks as stored: as many of the `remaining`
// lines as the blocks hold, reading no block the lines do not need. Sets
// *lines to how many it read. Returns kDone, kDataShort when the file ends
// early or kDataReadError.
ConvertStatus read_samples(std::FILE* data, std::uint64_t remaining, std::size_t blocks,
                           unsigned char* samples, std::size_t* lines);

// Writes the `lines` lines of the entry's range to `text`, reading the
// samples from `data` in whole blocks, never more blocks than the range
// needs. Reports nothing itself: the caller names the file that failed and
// discards `text` after a failure. A large scan is formatted in several
// threads (driver/parallel_convert.h), a small one in the calling thread;
// the bytes are the same.
ConvertStatus convert_scan(const IndexEntry& entry, std::uint64_t lines, std::FILE* data,
                           OutputFile* text);

// The single-threaded conversion that convert_scan uses for small scans:
// the lines appended to `text` in buffers sized to the scan.
ConvertStatus convert_scan_in_one_thread(const IndexEntry& entry, std::uint64_t lines,
                                         std::FILE* data, OutputFile* text);

// Converts entry `number` (1 to catalogue.entries) into NAME.txt. The table
// is written to a temporary file that replaces NAME.txt only when complete,
// so that a failure or an interruption leaves the older table as it was;
// a name that is one of the catalogue's own files is refused. With
// `progress` (the dialogue's output) " Converting Data ..." is printed there
// once the table is started. Returns 0 with the table's line count, or 1
// after printing the failure's message to `errors`.
int convert_entry(const Catalogue& catalogue, int number, const Messages& errors,
                  std::FILE* progress, std::uint64_t* lines);

// The whole job: the dialogue on `in` and `out`, then the conversion of the
// chosen entry. Returns the exit status, 0 after a completed conversion and
// 1 after a failure, whose message has been printed to `out`.
int run(std::FILE* in, std::FILE* out);

// The end of every run, whatever its status: flushes standard output and,
// when it is an interactive console, prints the closing prompt and waits
// for Enter on the console itself (never on standard input), reporting a
// console that cannot be read. Returns `status` unchanged.
int exit_pause(int status);

}  // namespace folva

#endif  // FOLVA_DRIVER_DRIVER_H_
