// The one rule that puts a name in a directory, which every file the
// program opens by a catalogue's directory goes through.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

TEST(JoinPath, OneSeparatorAndTheNamesThatStandAlone) {
  const struct {
    const char* directory;
    const char* name;
    const char* path;
  } cases[] = {
      {"", "INDEX", "INDEX"},  // the working directory
      {"dir", "", ""},         // the empty name is no file, not the directory
      {"", "", ""},
#ifndef _WIN32
      {"dir", "INDEX", "dir/INDEX"},
      {"dir/", "INDEX", "dir/INDEX"},
      {"/", "INDEX", "/INDEX"},
      {"a/b", "c", "a/b/c"},
      {"dir", "/abs/INDEX", "/abs/INDEX"},
      {"dir", "a\\b", "dir/a\\b"},
#else
      {"dir", "INDEX", "dir\\INDEX"},
      {"dir\\", "INDEX", "dir\\INDEX"},
      {"dir/", "INDEX", "dir/INDEX"},
      {"D:", "INDEX", "D:INDEX"},  // the drive's current directory
      {"dir", "\\abs", "\\abs"},
      {"dir", "/abs", "/abs"},
      {"dir", "D:x", "D:x"},
#endif
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folva::join_path(c.directory, c.name), c.path)
        << "'" << c.directory << "' '" << c.name << "'";
  }
}

}  // namespace
