// Decoding of INDEX records, the listing and the reading of entry numbers.
#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "app/dialogue.h"
#include "app/number_input.h"
#include "catalogue/index_format.h"

namespace {

using folva::IndexRecord;
using folva::NumberRead;

// Bytes the caller does not give are 0xAA, neither a space nor NUL, so a decoder that reads beyond
// the given ones shows it in its result. `bytes` must fit in the record.
IndexRecord record_of(const std::string& bytes) {
  IndexRecord record;
  std::memset(record.bytes, 0xAA, sizeof record.bytes);
  std::memcpy(record.bytes, bytes.data(), bytes.size());
  return record;
}

// Sets one word pair in a record otherwise all 0xAA; `four_bytes` must hold at least four bytes.
IndexRecord record_with_pair(std::size_t offset, const std::string& four_bytes) {
  IndexRecord record = record_of("");
  std::memcpy(record.bytes + offset, four_bytes.data(), 4);
  return record;
}

// A temporary stream holding `text`, positioned at its start.
std::FILE* stream_of(const std::string& text) {
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  return file;
}

// Rewinds first, as a stream just written must be repositioned before it is read, and leaves the
// stream at its end.
std::string contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  return text;
}

// Each pair is two little-endian 16-bit words, the high one first, counting thousandths. 01 00 A0
// 86 gives 0x0001 and 0x86A0, so 0x186A0 = 100000, which is 100.0; 10 27 00 00 gives 0x2710 *
// 65536 = 655360000 thousandths.
TEST(WordPair, DecodesHighWordFirst) {
  struct Case {
    const char* bytes;
    double value;
  };
  const Case cases[] = {
      {"\x00\x00\x10\x27", 10.0},   {"\x01\x00\xA0\x86", 100.0},
      {"\x00\x00\x14\x00", 0.02},   {"\xFF\xFF\xFF\xFF", 4294967.295},
      {"\x00\x00\x00\x00", 0.0},    {"\x10\x27\x00\x00", 655360000 / 1000.0},
      {"\x0F\x00\x40\x42", 1000.0},
  };
  for (const Case& c : cases) {
    for (std::size_t offset : {folva::kStartOffset, folva::kEndOffset, folva::kStepOffset}) {
      // The length 4 is given because the literals contain NUL bytes, which would end a plain C
      // string. The comparison is exact, so the decoder must give the very double nearest to the
      // decimal value.
      EXPECT_EQ(folva::word_pair_value(record_with_pair(offset, std::string(c.bytes, 4)), offset),
                c.value)
          << "offset " << offset;
    }
  }
}

// The two readings of the field differ: the decoded name stops at the first space or NUL, the
// listed one at a NUL alone and keeps its spaces. "A B\0CDEF" is therefore named "A" but listed as
// "A B", and a leading space gives an empty name.
TEST(DecodeEntry, NameEndsAtSpaceOrNul) {
  struct Case {
    std::string field;
    std::string name;
    std::string listed;
  };
  const Case cases[] = {
      {"AB12    ", "AB12", "AB12    "},
      {"ABCDEFGH", "ABCDEFGH", "ABCDEFGH"},
      {" ABC    ", "", " ABC    "},
      {std::string("AB\0\0\0\0\0\0", 8), "AB", "AB"},
      {std::string("A B\0CDEF", 8), "A", "A B"},
      {std::string("\0BCDEFGH", 8), "", ""},
  };
  for (const Case& c : cases) {
    // The fields are eight bytes, so "ABCDEFGH" has no terminator and is followed by 0xAA: the
    // name must end by the field's length.
    IndexRecord record = record_of(c.field);
    EXPECT_EQ(folva::decode_entry(record).name, c.name);
    EXPECT_EQ(folva::listing_name(record), c.listed);
  }
}

TEST(DecodeEntry, TakesTheThreeWordPairs) {
  IndexRecord record = record_of("AB12    ");
  // The offsets are written as numbers, not taken from the format's constants, so that a changed
  // constant fails here. The eight bytes hold the start at 18 and the end at 22; the step is at
  // 30.
  std::memcpy(record.bytes + 18, "\x00\x00\x10\x27\x01\x00\xA0\x86", 8);
  std::memcpy(record.bytes + 30, "\x00\x00\x14\x00", 4);
  const folva::IndexEntry entry = folva::decode_entry(record);
  EXPECT_EQ(entry.start, 10.0);
  EXPECT_EQ(entry.end, 100.0);
  EXPECT_EQ(entry.step, 0.02);
  // The count is the record's first two bytes, low byte first and unsigned: 08 01 is 0x0108 = 264,
  // and FF FF is 65535, not -1.
  EXPECT_EQ(folva::record_count(record_of(std::string("\x08\x01", 2))), 264u);
  EXPECT_EQ(folva::record_count(record_of(std::string("\xFF\xFF", 2))), 65535u);
}

TEST(Listing, FiveEntriesToALine) {
  std::FILE* out = std::tmpfile();
  // Names are right-aligned to eight columns, so "TWO" moves right while "ONE" with its stored
  // padding stays at the left.
  folva::print_listing(out, 7, {"ONE     ", "TWO", "THREE   ", "ABCDEFGH", "FIVE", "SIX", "SEVEN"});
  EXPECT_EQ(contents(out),
            "*** FOLVA.EXE ***\r\n"
            "\r\n"
            " Total Number of Identified Data :  7\r\n"
            " [ 1] ONE      [ 2]      TWO [ 3] THREE    [ 4] ABCDEFGH [ 5]     FIVE\r\n"
            " [ 6]      SIX [ 7]    SEVEN\r\n");
  std::fclose(out);
}

// A full last line gets no empty line after it, whereas a listing without names ends with one. The
// total is printed as passed, even -1, apart from the number of names.
TEST(Listing, ExactlyFiveEntriesAndNone) {
  std::FILE* out = std::tmpfile();
  folva::print_listing(out, 5, {"A", "B", "C", "D", "E"});
  folva::print_listing(out, -1, {});
  EXPECT_EQ(contents(out),
            "*** FOLVA.EXE ***\r\n\r\n Total Number of Identified Data :  5\r\n"
            " [ 1]        A [ 2]        B [ 3]        C [ 4]        D [ 5]        E\r\n"
            "*** FOLVA.EXE ***\r\n\r\n Total Number of Identified Data : -1\r\n\r\n");
  std::fclose(out);
}

TEST(Listing, WideNumbersWidenTheirBrackets) {
  std::FILE* out = std::tmpfile();
  folva::print_listing(out, 100, std::vector<std::string>(100, "X"));
  const std::string text = contents(out);
  EXPECT_NE(text.find(" Total Number of Identified Data : 100\r\n"), std::string::npos);
  // Numbers are padded to two columns. 96 begins a line because 95 entries fill nineteen lines of
  // five, and 100 closes the twentieth with a bracket one column wider.
  EXPECT_NE(text.find("\r\n [96]        X"), std::string::npos);
  EXPECT_NE(text.find(" [99]        X [100]        X\r\n"), std::string::npos);
  std::fclose(out);
}

// Each read in turn, then what the next character left in the input is.
TEST(ReadNumber, ReadsAsPercentDDoes) {
  struct Read {
    NumberRead result;
    long long value;
  };
  struct Case {
    std::string input;
    std::vector<Read> reads;
    int next;  // the next character left, or EOF
  };
  // What a number beyond int is read as: one more than INT_MAX, with its sign. 4294967299 is 2^32
  // + 3 and would pass for 3 if it were cut to 32 bits. The cast comes before the addition, which
  // would overflow in int.
  const long long over = static_cast<long long>(INT_MAX) + 1;
  // A sign is consumed even when no digit follows: "+x" leaves 'x' and "--1" leaves the second
  // '-'. A sign with nothing after it counts as the end of input, not as text.
  const Case cases[] = {
      {"3\n", {{NumberRead::kNumber, 3}}, '\n'},
      {"\n\n  \t\r\n7\n", {{NumberRead::kNumber, 7}}, '\n'},
      {"9 4\n", {{NumberRead::kNumber, 9}, {NumberRead::kNumber, 4}}, '\n'},
      {"+3\n", {{NumberRead::kNumber, 3}}, '\n'},
      {"-12\n", {{NumberRead::kNumber, -12}}, '\n'},
      {"007\n", {{NumberRead::kNumber, 7}}, '\n'},
      {"5x\n", {{NumberRead::kNumber, 5}}, 'x'},
      {"0x10\n", {{NumberRead::kNumber, 0}}, 'x'},
      {"2147483647\n", {{NumberRead::kNumber, INT_MAX}}, '\n'},
      {"4294967299\n", {{NumberRead::kNumber, over}}, '\n'},
      {"-99999999999999999999999\n", {{NumberRead::kNumber, -over}}, '\n'},
      {"abc\n", {{NumberRead::kNotNumber, 0}}, 'a'},
      {"+x\n", {{NumberRead::kNotNumber, 0}}, 'x'},
      {"--1\n", {{NumberRead::kNotNumber, 0}}, '-'},
      {"", {{NumberRead::kEnd, 0}}, EOF},
      {"  \n\n", {{NumberRead::kEnd, 0}}, EOF},
      {"-", {{NumberRead::kEnd, 0}}, EOF},
      {"42", {{NumberRead::kNumber, 42}, {NumberRead::kEnd, 0}}, EOF},
  };
  for (const Case& c : cases) {
    std::FILE* in = stream_of(c.input);
    for (const Read& read : c.reads) {
      // A value no case expects, which shows that a read without a number leaves `value`
      // untouched.
      long long value = -777;
      EXPECT_EQ(folva::read_number(in, &value), read.result) << "input " << c.input;
      const long long expected = read.result == NumberRead::kNumber ? read.value : -777;
      EXPECT_EQ(value, expected) << "input " << c.input;
    }
    // Shows that the read took no character beyond the number, so the line end or the 'x' of "5x"
    // is still there.
    EXPECT_EQ(std::getc(in), c.next) << "input " << c.input;
    std::fclose(in);
  }
}

// What the next read finds after a failed one and skip_non_number.
TEST(ReadNumber, SkipNonNumberPassesOverTextButNotWhatFollowsALoneSign) {
  struct Case {
    std::string input;
    long long next;
  };
  // In "abc 3" the 3 is lost along with the text, so 8 is next. In "+ 5" the failed read took the
  // sign and stopped at the space, so the 5 is still read; likewise "-+3" goes on at "+3".
  const Case cases[] = {
      {"abc 3\n8\n", 8}, {"+x 3\n8\n", 8}, {"+ 5\n8\n", 5}, {"-+3\n8\n", 3}, {"+\n8\n", 8},
  };
  for (const Case& c : cases) {
    std::FILE* in = stream_of(c.input);
    long long value = 0;
    EXPECT_EQ(folva::read_number(in, &value), NumberRead::kNotNumber) << c.input;
    folva::skip_non_number(in);
    EXPECT_EQ(folva::read_number(in, &value), NumberRead::kNumber) << c.input;
    EXPECT_EQ(value, c.next) << c.input;
    std::fclose(in);
  }
}

}  // namespace
