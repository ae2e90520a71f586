// Failures as values: the sentences of the table filled in, each kind's
// sentence, and the system's error code kept from the platform call that
// failed.
#include "util/failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "convert/convert_entry.h"
#include "platform/platform.h"
#include "tests/harness.h"
#include "util/sentences.h"

namespace {

using folva::Failure;
using folva::FailureKind;
using folva::Sentence;

// Each row fills one sentence through sentence_text and compares the whole result, so a lost
// trailing space or a shortened value fails. A mismatch prints the unfilled pattern, which tells
// the rows apart.
TEST(Sentences, ConversionsTakeTheValuesInOrderWhateverTheirLength) {
  // Long enough that formatting into a buffer of ordinary fixed size would cut it.
  const std::string long_name(3000, 'N');
  struct Case {
    Sentence sentence;
    // Numbers are given as text too, so 18446744073709551615, the largest 64-bit unsigned value,
    // needs no integer type here.
    std::vector<std::string> values;
    std::string text;
  };
  // In kListedEntry the name has eight columns: AB gets six spaces in front of it, while the ten
  // letters of ABCDEFGHIJ go in whole and widen the line.
  const Case cases[] = {
      {Sentence::kCouldNotOpen, {"LOST01"}, "Error: Could not open the file 'LOST01'"},
      {Sentence::kCouldNotOpen, {long_name}, "Error: Could not open the file '" + long_name + "'"},
      {Sentence::kTooFewSamples,
       {"SHORT", "10", "18446744073709551615"},
       "Error: The file 'SHORT' holds 10 samples, fewer than the 18446744073709551615 needed"},
      {Sentence::kPageEntries, {"INDEX.html", "7", "5"}, "INDEX.html: 7 entries, 5 plotted"},
      {Sentence::kConsoleUnreadable, {"6"}, "exit routine error GetLastError=6 "},
      // Widths pad on the left as printf's do; a longer value is never cut.
      {Sentence::kTotalEntries, {"7"}, " Total Number of Identified Data :  7"},
      {Sentence::kListedEntry, {"12", "AB"}, " [12]       AB"},
      {Sentence::kListedEntry, {"100", "ABCDEFGHIJ"}, " [100] ABCDEFGHIJ"},
      // A value that is missing leaves its place empty; one too many is unused.
      {Sentence::kNotARange, {"5-3", "5"}, "'5-3' is not a range: 5 is above "},
      {Sentence::kStandardOutput, {"unused"}, "Error: Could not write the standard output"},
  };
  for (const Case& c : cases) {
    std::string text;
    // The values are passed as a braced list, whose length is fixed in the source, so each count
    // needs its own call. A row must hold one to three values: with none the default branch would
    // index past the vector, and a fourth would be dropped.
    switch (c.values.size()) {
      case 1:
        text = folva::sentence_text(c.sentence, {c.values[0]});
        break;
      case 2:
        text = folva::sentence_text(c.sentence, {c.values[0], c.values[1]});
        break;
      default:
        text = folva::sentence_text(c.sentence, {c.values[0], c.values[1], c.values[2]});
        break;
    }
    EXPECT_EQ(text, c.text) << folva::sentence_pattern(c.sentence);
  }
}

// The kinds whose sentences take more than the file: each value in its place.
TEST(Failures, SentencesTakeTheirNumbersAndSecondFile) {
  Failure missing = folva::make_failure(FailureKind::kRecordMissing, "INDEX");
  // Zero is a value to print here, so the sentence must end in "record 0" and not in an empty
  // place.
  missing.count = 0;
  EXPECT_EQ(folva::failure_text(missing), "Error: The file 'INDEX' ends before record 0");
  Failure too_few = folva::make_failure(FailureKind::kTooFewSamples, "SHORT");
  too_few.count = 99;
  too_few.needed = 100;
  EXPECT_EQ(folva::failure_text(too_few),
            "Error: The file 'SHORT' holds 99 samples, fewer than the 100 needed");
  Failure listed = folva::make_failure(FailureKind::kListedInCatalogue, "A.txt");
  listed.other_file = "INDEX";
  EXPECT_EQ(folva::failure_text(listed),
            "Error: The file 'A.txt' is listed in 'INDEX' and is not overwritten");
  // This sentence prints the error code itself and names no file, hence the empty name. The space
  // after the number is part of the text.
  EXPECT_EQ(folva::failure_text(folva::make_failure(FailureKind::kConsole, "", 25)),
            "exit routine error GetLastError=25 ");
  // A default Failure stands for success: it is ok and has no text. The kWrite failure below is
  // not ok although no error code was passed, so a missing code does not make a success.
  EXPECT_EQ(folva::failure_text(Failure()), "");
  EXPECT_TRUE(Failure().ok());
  EXPECT_FALSE(folva::make_failure(FailureKind::kWrite, "A.txt").ok());
}

TEST(Failures, ReasonTextOfAnErrorCode) {
  EXPECT_EQ(folva::error_reason(folva::kNotRegularFile), "Not a regular file");
#ifndef _WIN32
  // The wording belongs to the C library, so the expected text is asked of it at run time and not
  // written out.
  EXPECT_EQ(folva::error_reason(ENOENT), std::strerror(ENOENT));
#endif
  EXPECT_FALSE(folva::error_reason(EACCES).empty());
}

#ifndef _WIN32
// What failed, on which file, with the code the system gave: INDEX missing
// or not a regular file, a data file missing, a table's name taken by a
// directory.
TEST(Failures, KeepTheSystemsErrorCode) {
  folva_test::ScratchDir dir;
  const std::string here = dir.path.string();
  folva::Catalogue catalogue;
  // The directory is still empty, so the open itself fails. The failure names the file as INDEX
  // alone, without the directory that was passed in.
  Failure read = folva::read_catalogue_in(here, &catalogue);
  EXPECT_EQ(read.kind, FailureKind::kOpen);
  EXPECT_EQ(read.file, "INDEX");
  EXPECT_EQ(read.error_code, ENOENT);

  // A directory can be opened for reading on POSIX systems without an error, so this case is told
  // by the program's own code, kNotRegularFile, and not by an errno value.
  std::filesystem::create_directory(dir.path / "INDEX");
  read = folva::read_catalogue_in(here, &catalogue);
  EXPECT_EQ(read.kind, FailureKind::kOpen);
  EXPECT_EQ(read.error_code, folva::kNotRegularFile);
  // The directory has to go first, since a regular file of the same name is written next.
  std::filesystem::remove(dir.path / "INDEX");

  // GONE is listed but gets no data file. HERE needs (100 - 0) / 10 = 10 samples and its zero
  // bytes cover them, so its conversion fails on the table and not on the data.
  folva_test::write_file(dir.path / "INDEX",
                         folva_test::index_bytes({{"GONE", 0, 100, 10}, {"HERE", 0, 100, 10}}));
  folva_test::write_file(dir.path / "HERE", std::string(40, '\0'));
  std::filesystem::create_directory(dir.path / "HERE.txt");
  ASSERT_TRUE(folva::read_catalogue_in(here, &catalogue).ok());
  // convert_entry is given no directory, so the test moves into the scratch directory for the two
  // calls and returns before checking, leaving later tests where they started.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  std::uint64_t lines = 0;
  // Entries are numbered from 1 in catalogue order: 1 is GONE, 2 is HERE.
  const Failure gone = folva::convert_entry(catalogue, 1, folva::TableChoice{}, nullptr, &lines);
  const Failure taken = folva::convert_entry(catalogue, 2, folva::TableChoice{}, nullptr, &lines);
  std::filesystem::current_path(before);
  EXPECT_EQ(gone.kind, FailureKind::kOpen);
  EXPECT_EQ(gone.file, "GONE");
  EXPECT_EQ(gone.error_code, ENOENT);
  EXPECT_EQ(taken.kind, FailureKind::kOpen);
  EXPECT_EQ(taken.file, "HERE.txt");
  // Opening a directory for writing fails in the system itself, so here its own code is kept,
  // unlike for INDEX above.
  EXPECT_EQ(taken.error_code, EISDIR);
  EXPECT_EQ(folva::failure_text(taken), "Error: Could not open the file 'HERE.txt'");
}
#endif

}  // namespace
