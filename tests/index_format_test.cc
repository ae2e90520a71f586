// Decoding of INDEX records: the word pairs, the name field, the record
// count.
#include "catalogue/index_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using folva::IndexRecord;

// Bytes not given stay 0xAA, neither a space nor a NUL, so reading past them gives a wrong value.
// The copy has no bound: `bytes` must fit in the record.
IndexRecord record_of(const std::string& bytes) {
  IndexRecord record;
  std::memset(record.bytes, 0xAA, sizeof record.bytes);
  std::memcpy(record.bytes, bytes.data(), bytes.size());
  return record;
}

IndexRecord record_with_pair(std::size_t offset, const std::string& four_bytes) {
  IndexRecord record = record_of("");
  std::memcpy(record.bytes + offset, four_bytes.data(), 4);
  return record;
}

TEST(WordPair, DecodesHighWordFirst) {
  struct Case {
    const char* bytes;
    double value;
  };
  // Each word is stored low byte first, the high word before the low: 01 00 A0 86 is 1 * 65536 +
  // 0x86A0 = 100000 thousandths, or 100.0.
  const Case cases[] = {
      {"\x00\x00\x10\x27", 10.0},   {"\x01\x00\xA0\x86", 100.0},
      {"\x00\x00\x14\x00", 0.02},   {"\xFF\xFF\xFF\xFF", 4294967.295},
      {"\x00\x00\x00\x00", 0.0},    {"\x10\x27\x00\x00", 655360000 / 1000.0},
      {"\x0F\x00\x40\x42", 1000.0},
  };
  for (const Case& c : cases) {
    for (std::size_t offset : {folva::kStartOffset, folva::kEndOffset, folva::kStepOffset}) {
      EXPECT_EQ(folva::word_pair_value(record_with_pair(offset, std::string(c.bytes, 4)), offset),
                c.value)
          << "offset " << offset;
    }
  }
}

TEST(DecodeEntry, NameEndsAtSpaceOrNul) {
  struct Case {
    std::string field;
    std::string name;
    std::string listed;
  };
  // The name stops at the first space or NUL, the listed form only at a NUL, so "A B\0CDEF" gives
  // "A" and "A B". Fields holding a NUL need the explicit length 8.
  const Case cases[] = {
      {"AB12    ", "AB12", "AB12    "},
      {"ABCDEFGH", "ABCDEFGH", "ABCDEFGH"},
      {" ABC    ", "", " ABC    "},
      {std::string("AB\0\0\0\0\0\0", 8), "AB", "AB"},
      {std::string("A B\0CDEF", 8), "A", "A B"},
      {std::string("\0BCDEFGH", 8), "", ""},
  };
  for (const Case& c : cases) {
    IndexRecord record = record_of(c.field);
    EXPECT_EQ(folva::decode_entry(record).name, c.name);
    EXPECT_EQ(folva::listing_name(record), c.listed);
  }
}

TEST(DecodeEntry, TakesTheThreeWordPairs) {
  IndexRecord record = record_of("AB12    ");
  // Literal offsets, unlike the constants used above, pin the layout itself: start at 18, end at
  // 22, step at 30.
  std::memcpy(record.bytes + 18, "\x00\x00\x10\x27\x01\x00\xA0\x86", 8);
  std::memcpy(record.bytes + 30, "\x00\x00\x14\x00", 4);
  const folva::IndexEntry entry = folva::decode_entry(record);
  EXPECT_EQ(entry.start, 10.0);
  EXPECT_EQ(entry.end, 100.0);
  EXPECT_EQ(entry.step, 0.02);
  // The count is low byte first too: 0x08 + 0x01 * 256 = 264.
  EXPECT_EQ(folva::record_count(record_of(std::string("\x08\x01", 2))), 264u);
  EXPECT_EQ(folva::record_count(record_of(std::string("\xFF\xFF", 2))), 65535u);
}

}  // namespace
