// The index catalogue: the INDEX file's record format, its decoding, and the
// console dialogue that lists the entries and asks for one of them.
#ifndef FOLVA_CATALOGUE_CATALOGUE_H_
#define FOLVA_CATALOGUE_CATALOGUE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace folva {

// The catalogue's file name, in the working directory.
inline constexpr const char kIndexFileName[] = "INDEX";

// Every record of INDEX (and every block of a data file) is this long.
inline constexpr std::size_t kRecordSize = 128;

// Field offsets within a record.
inline constexpr std::size_t kRecordCountOffset = 0;  // header: 16-bit count
inline constexpr std::size_t kNameOffset = 0;         // entry: 8 name bytes
inline constexpr std::size_t kNameSize = 8;
inline constexpr std::size_t kStartOffset = 18;  // entry: word pairs
inline constexpr std::size_t kEndOffset = 22;
inline constexpr std::size_t kStepOffset = 30;

// One 128-byte record of INDEX, header or entry, exactly as stored.
struct IndexRecord {
  unsigned char bytes[kRecordSize];
};

// The decoded form of an entry record: the range in thousandths as stored
// and as the doubles the conversion adds up.
struct IndexEntry {
  std::string name;  // 0 to 8 characters, up to the first space or NUL
  double start = 0.0;
  double end = 0.0;
  double step = 0.0;
  std::uint32_t start_thousandths = 0;
  std::uint32_t end_thousandths = 0;
  std::uint32_t step_thousandths = 0;
};

// The whole catalogue, read once: entry k is records[k - 1].
struct Catalogue {
  long entries = 0;  // the record count minus 1 (-1 for a count of 0)
  std::vector<IndexRecord> records;
  // The entries' data names, sorted ignoring the case of letters.
  std::vector<std::string> data_names;
};

// Where failure messages go and how their lines end: to `file`, or, when
// `text` is given, gathered there (a conversion on a worker thread, whose
// messages are printed in order later).
struct Messages {
  std::FILE* file;
  const char* eol;
  std::string* text = nullptr;
};

// Prints one message, "printf" style, followed by the line end.
void print_message(const Messages& messages, const char* format, ...);

// Little-endian unsigned 16-bit value at p.
inline std::uint16_t decode_fixed16(const unsigned char* p) {
  return static_cast<std::uint16_t>(static_cast<unsigned>(p[0]) |
                                    (static_cast<unsigned>(p[1]) << 8));
}

// The header's record count (the header record included).
inline unsigned record_count(const IndexRecord& header) {
  return decode_fixed16(header.bytes + kRecordCountOffset);
}

// A word pair: a count of thousandths in two little-endian 16-bit words, the
// more significant word first.
inline std::uint32_t word_pair_thousandths(const IndexRecord& record, std::size_t offset) {
  const std::uint32_t high = decode_fixed16(record.bytes + offset);
  const std::uint32_t low = decode_fixed16(record.bytes + offset + 2);
  return (high << 16) | low;
}

// The word pair as a value. Exact up to the single rounding of the division
// by 1000.
inline double word_pair_value(const IndexRecord& record, std::size_t offset) {
  return static_cast<double>(word_pair_thousandths(record, offset)) / 1000.0;
}

// Decodes an entry record.
IndexEntry decode_entry(const IndexRecord& record);

// The raw 8-byte name field as the listing shows it: the bytes as they
// stand, trailing spaces included, ending early only at a NUL.
std::string listing_name(const IndexRecord& record);

// Writes the banner, the total line and the listing of `names` (the raw
// 8-byte name fields of entries 1, 2, ...), five entries to a line, with
// `entries` as the total (the record count minus 1, -1 for a count of 0).
void print_listing(std::FILE* out, long entries, const std::vector<std::string>& names);

// Result of reading one number from the dialogue's input.
enum class NumberRead {
  kNumber,     // a number was read into *value (clamped, see read_number)
  kNotNumber,  // the input cannot begin a number here; nothing is stored
  kEnd,        // the input ended (or failed) before a number
};

// Reads one decimal integer as "%d" does: skips white space, takes at most
// one sign and the digits after it, and leaves the first character that
// does not belong in the input. A value beyond the range of int is clamped
// to INT_MIN - 1 or INT_MAX + 1 so that it is never taken for a small one.
NumberRead read_number(std::FILE* in, long long* value);

// After a read that found no number: passes over the rest of the input
// line, its line feed included, when the character left there cannot begin
// a number ("abc"). White space or a sign left after a lone sign ("- 3",
// "-+3") stays for the next read, as "%d" leaves it.
void skip_non_number(std::FILE* in);

// Opens INDEX (a regular file; anything else is refused without waiting on
// it), reads every record the count names and closes it. Returns 0 with the
// catalogue, or 1 after printing an error message to `errors`.
int read_catalogue(const Messages& errors, Catalogue* catalogue);

// True when `name` is one of the catalogue's own files, INDEX or the data
// file of any entry, as the file system compares names: also a name that
// differs from a data name only in case where the two are one file.
bool is_catalogue_file(const Catalogue& catalogue, const std::string& name);

// `name` with its ASCII letters in upper case: two names with equal folded
// forms may be one file, where a directory ignores case.
std::string folded_name(const std::string& name);

// The decoded entry `number` (1 to catalogue.entries).
IndexEntry catalogue_entry(const Catalogue& catalogue, int number);

// The whole dialogue: reads the catalogue into *catalogue, prints the banner
// and the listing to `out`, and asks on `out` for an entry number read from
// `in` until one in range is given. Returns 0 with the number in *number,
// or 1 after printing an error message.
int select_entry(std::FILE* in, std::FILE* out, Catalogue* catalogue, int* number);

// Reads the catalogue and decodes entry `number`. Returns 0 with the entry,
// or 1 after printing an error message to `out`.
int read_entry(int number, std::FILE* out, IndexEntry* entry);

}  // namespace folva

#endif  // FOLVA_CATALOGUE_CATALOGUE_H_
