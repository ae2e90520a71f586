/*
 * Builds failure values and turns each into its sentence by picking a sentence identifier and the
 * texts that fill it. The wording itself comes from sentence_text, so the switch only settles
 * which fields go in and in what order. Nothing is printed or stored here.
 */
#include "util/failure.h"

#include "util/sentences.h"

namespace folva {

// The count, needed and other_file fields keep their defaults, so a caller whose kind uses them
// must set them on the returned value.
Failure make_failure(FailureKind kind, const std::string& file, int error_code) {
  Failure made;
  made.kind = kind;
  made.file = file;
  made.error_code = error_code;
  return made;
}

std::string failure_text(const Failure& failure) {
  const std::string& file = failure.file;
  // There is no default case, so that the compiler can warn about a kind left out.
  switch (failure.kind) {
    case FailureKind::kNone:
      return "";
    case FailureKind::kOpen:
      return sentence_text(Sentence::kCouldNotOpen, {file});
    case FailureKind::kRead:
      return sentence_text(Sentence::kCouldNotRead, {file});
    case FailureKind::kWrite:
      return sentence_text(Sentence::kCouldNotWrite, {file});
    case FailureKind::kNoMemory:
      return sentence_text(Sentence::kNoMemoryToConvert, {file});
    case FailureKind::kNoMemoryToRead:
      return sentence_text(Sentence::kNoMemoryToRead, {file});
    case FailureKind::kNoMemoryToWrite:
      return sentence_text(Sentence::kNoMemoryToWrite, {file});
    case FailureKind::kRecordMissing:
      return sentence_text(Sentence::kRecordMissing, {file, std::to_string(failure.count)});
    case FailureKind::kNoEntries:
      return sentence_text(Sentence::kNoEntries, {file});
    case FailureKind::kInputEnded:
      return sentence_text(Sentence::kInputEnded, {file});
    case FailureKind::kNotFileName:
      return sentence_text(Sentence::kNotFileName, {file});
    case FailureKind::kStepZero:
      return sentence_text(Sentence::kStepZero, {file});
    case FailureKind::kTooFewSamples:
      // The argument order is file, held, needed: SI640 with count 1999 and needed 2000 passes
      // "SI640", "1999", "2000".
      return sentence_text(Sentence::kTooFewSamples,
                           {file, std::to_string(failure.count), std::to_string(failure.needed)});
    case FailureKind::kEndedEarly:
      return sentence_text(Sentence::kEndedEarly, {file});
    case FailureKind::kListedInCatalogue:
      return sentence_text(Sentence::kListedInCatalogue, {file, failure.other_file});
    case FailureKind::kStandardOutput:
      return sentence_text(Sentence::kStandardOutput);
    case FailureKind::kChangeDirectory:
      return sentence_text(Sentence::kCouldNotChangeDirectory, {file});
    case FailureKind::kCreateDirectory:
      return sentence_text(Sentence::kCouldNotCreateDirectory, {file});
    case FailureKind::kReadDirectory:
      return sentence_text(Sentence::kCouldNotReadDirectory);
    case FailureKind::kOutputCatalogue:
      return sentence_text(Sentence::kOutputCatalogueUnreadable, {file, failure.other_file});
    // The error code itself is the argument here; in the other cases it stays out of the sentence.
    case FailureKind::kConsole:
      return sentence_text(Sentence::kConsoleUnreadable, {std::to_string(failure.error_code)});
  }
  // Reached only when kind holds a value outside the enumerators; without it the function would
  // end with no result.
  return "";
}

}  // namespace folva
