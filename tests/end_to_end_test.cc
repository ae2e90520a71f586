// Runs the built program in scratch directories with piped standard input
// and compares its standard output, exit status and files byte for byte.
#include <gtest/gtest.h>

#include "tests/harness.h"

namespace fs = std::filesystem;
using folva_test::EntrySpec;
using folva_test::index_bytes;
using folva_test::read_file;
using folva_test::run_program;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
using folva_test::write_file;

namespace {

// The console output of a catalogue of the single entry AB12 up to the prompt.
const char kOneEntryListing[] =
    "*** FOLVA.EXE ***\r\n"
    "\r\n"
    " Total Number of Identified Data :  1\r\n"
    " [ 1] AB12    \r\n";
const char kOneEntryPrompt[] = " Select No. of Data ( 1 -  1) : ";

void expect_no_stderr(const folva_test::RunResult& result) {
#ifndef _WIN32
  EXPECT_EQ(result.err, "");
#else
  (void)result;
#endif
}

TEST(EndToEnd, ConvertsFiveLinesOfTheShortRange) {
  ScratchDir dir;
  write_file(dir.path / "INDEX", index_bytes({{"AB12", 10000, 10100, 20}}));
  write_file(dir.path / "AB12", sample_bytes({0, 16, 255, 256, 65535, 7, 7}));
  const auto result = run_program(dir.path, "1\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string(kOneEntryListing) + kOneEntryPrompt +
                            " Converting Data ...\r\n... Finished.\r\n");
  EXPECT_EQ(read_file(dir.path / "AB12.txt"),
            " 10.00\t     0\r\n"
            " 10.02\t     1\r\n"
            " 10.04\t   254\r\n"
            " 10.06\t   256\r\n"
            " 10.08\t16776704\r\n");
  expect_no_stderr(result);
}

}  // namespace
