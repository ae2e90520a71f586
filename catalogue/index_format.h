// The INDEX file's record format: the 128-byte records as stored, the
// fields of an entry record and their decoding.
#ifndef FOLVA_CATALOGUE_INDEX_FORMAT_H_
#define FOLVA_CATALOGUE_INDEX_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/coding.h"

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

// The bytes of a record that anything reads: the header's count, an
// entry's name, range and step. The rest of the 128 is never looked at.
inline constexpr std::size_t kRecordReadSize = kStepOffset + 4;

// The part of one record of INDEX (header or entry) that is read, exactly
// as stored: a catalogue keeps these, not the whole records, so that its
// memory is a quarter of the file's.
struct IndexRecord {
  unsigned char bytes[kRecordReadSize];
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

}  // namespace folva

#endif  // FOLVA_CATALOGUE_INDEX_FORMAT_H_
