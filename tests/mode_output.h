// The command-line modes' output as the tests expect it: lines ending as
// the platform's do, a usage error's two lines, and standard error, which
// under Wine also holds Wine's notices.
#ifndef FOLVA_TESTS_MODE_OUTPUT_H_
#define FOLVA_TESTS_MODE_OUTPUT_H_

#include <gtest/gtest.h>

#include <string>

#include "tests/harness.h"

namespace folva_test {

#ifndef _WIN32
inline const std::string kEol = "\n";
#else
inline const std::string kEol = "\r\n";
#endif

// `text` with every "\n" given as the platform's line end.
inline std::string lines(const std::string& text) { return with_line_end(text, kEol); }

// The usage error the modes write for `what`.
inline std::string usage_error(const std::string& what) {
  return lines("folva: " + what + "\nTry 'folva --help'.\n");
}

// Standard error as written; under Wine it may also hold Wine's notices.
inline void expect_stderr(const RunResult& result, const std::string& expected) {
#ifndef _WIN32
  EXPECT_EQ(result.err, expected);
#else
  EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
#endif
}

}  // namespace folva_test

#endif  // FOLVA_TESTS_MODE_OUTPUT_H_
