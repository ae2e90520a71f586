// A failure as a value: what failed, on which file, the system's error code
// and the numbers its sentence needs. Every layer below the program (app/)
// returns one (kind kNone when all went well) instead of printing, throwing
// or returning a bare flag; the program's modes and the dialogue turn it into
// its one sentence (failure_text, from the table in util/sentences.cc) and
// print it through a Messages sink with that sink's line end. The system's
// error code is kept (errno, or GetLastError on Windows) so that a message
// can say why; platform/platform.h's error_reason gives its text.
//
// To add a failure: a FailureKind here, its sentence in util/sentences.h
// and util/sentences.cc, and the case that picks it in failure_text
// (util/failure.cc), which -Wswitch asks for.
#ifndef FOLVA_UTIL_FAILURE_H_
#define FOLVA_UTIL_FAILURE_H_

#include <cstdint>
#include <string>

namespace folva {

enum class FailureKind {
  kNone,               // no failure
  kOpen,               // the file could not be opened (or created)
  kRead,               // reading the file failed
  kWrite,              // writing the file failed (or putting it in place)
  kNoMemory,           // the memory to convert the entry `file` was refused
  kNoMemoryToRead,     // the memory to read the file was refused
  kNoMemoryToWrite,    // the memory to write the file (the page) was refused
  kRecordMissing,      // the catalogue `file` ends before record `count`
  kNoEntries,          // the catalogue `file` lists no entries
  kInputEnded,         // the dialogue's input ended before an entry of `file` was chosen
  kNotFileName,        // the data name `file` names no file in the directory
  kStepZero,           // the entry of `file` has a step of 0 and never ends
  kTooFewSamples,      // `file` holds `count` samples, fewer than the `needed`
  kEndedEarly,         // `file` ended before the last sample of the range
  kListedInCatalogue,  // the table `file` is one of the files listed in `other_file`
  kStandardOutput,     // the standard output could not be written
  kConsole,            // the console could not be read for the closing prompt
  kChangeDirectory,    // -C's directory `file` could not be made the working directory
  kCreateDirectory,    // the output directory `file` could not be made
  kReadDirectory,      // a directory of a tree could not be read (the message's place names it)
  kOutputCatalogue,  // the INDEX `file` in the output directory could not be read, as `other_file`
};

struct Failure {
  FailureKind kind = FailureKind::kNone;
  std::string file;          // the file the sentence names
  int error_code = 0;        // the system's error code, 0 when it gave none
  std::string other_file;    // a second file the sentence names
  std::uint64_t count = 0;   // a record number, a sample count
  std::uint64_t needed = 0;  // the samples needed

  bool ok() const { return kind == FailureKind::kNone; }
};

// A failure of `kind` on `file`.
Failure make_failure(FailureKind kind, const std::string& file, int error_code = 0);

// The failure's sentence, "Error: ..." without a line end (empty for kNone).
std::string failure_text(const Failure& failure);

}  // namespace folva

#endif  // FOLVA_UTIL_FAILURE_H_
