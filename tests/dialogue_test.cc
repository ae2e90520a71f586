// The dialogue's listing of the catalogue and its reading of entry numbers.
#include "app/modes/dialogue.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "app/number_input.h"
#include "tests/harness.h"

namespace {

using folva::NumberRead;

// A temporary stream holding `text`, positioned at its start.
std::FILE* stream_of(const std::string& text) {
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  return file;
}

// The banner, the total and the name fields five to a line, each after
// its number in brackets as wide as the largest number needs.
TEST(Listing, FiveEntriesToALineInBracketsAsWideAsTheNumbers) {
  struct Listed {
    long entries;
    std::vector<std::string> names;
  };
  struct Case {
    const char* what;
    std::vector<Listed> listings;    // printed in turn to one stream
    std::string text;                // all of it; empty: see `parts`
    std::vector<std::string> parts;  // pieces it holds
  };
  const Case cases[] = {
      {"seven entries",
       {{7, {"ONE     ", "TWO", "THREE   ", "ABCDEFGH", "FIVE", "SIX", "SEVEN"}}},
       "*** FOLVA.EXE ***\r\n"
       "\r\n"
       " Total Number of Identified Data :  7\r\n"
       " [ 1] ONE      [ 2]      TWO [ 3] THREE    [ 4] ABCDEFGH [ 5]     FIVE\r\n"
       " [ 6]      SIX [ 7]    SEVEN\r\n",
       {}},
      {"exactly five entries, then none",
       {{5, {"A", "B", "C", "D", "E"}}, {-1, {}}},
       "*** FOLVA.EXE ***\r\n\r\n Total Number of Identified Data :  5\r\n"
       " [ 1]        A [ 2]        B [ 3]        C [ 4]        D [ 5]        E\r\n"
       "*** FOLVA.EXE ***\r\n\r\n Total Number of Identified Data : -1\r\n\r\n",
       {}},
      {"a hundred entries widen the brackets",
       {{100, std::vector<std::string>(100, "X")}},
       "",
       {" Total Number of Identified Data : 100\r\n", "\r\n [96]        X",
        " [99]        X [100]        X\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    for (const Listed& listed : c.listings) folva::print_listing(out, listed.entries, listed.names);
    const std::string text = folva_test::stream_text(out);
    std::fclose(out);
    if (!c.text.empty()) {
      EXPECT_EQ(text, c.text);
    }
    for (const std::string& part : c.parts) {
      EXPECT_NE(text.find(part), std::string::npos) << part;
    }
  }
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
  const long long over = static_cast<long long>(INT_MAX) + 1;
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
      long long value = -777;
      EXPECT_EQ(folva::read_number(in, &value), read.result) << "input " << c.input;
      const long long expected = read.result == NumberRead::kNumber ? read.value : -777;
      EXPECT_EQ(value, expected) << "input " << c.input;
    }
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
