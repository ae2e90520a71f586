// Every sentence the program prints: the failures' messages, the dialogue's
// lines, the usage errors and the modes' result lines, in one table
// (sentences.cc) that the manual page's DIAGNOSTICS mirror. A sentence is a
// printf-style pattern whose conversions ("%s", "%u", "%llu", "%i", with a
// width where the dialogue lines values up: "%2ld") each stand for one
// value, given as text; none holds a line end, which the sink it is printed
// through adds (util/messages.h).
//
// To add a sentence: a Sentence here and its row, in the same order, in
// kSentences (sentences.cc); a failure's sentence also gets its FailureKind
// (util/failure.h).
#ifndef FOLVA_UTIL_SENTENCES_H_
#define FOLVA_UTIL_SENTENCES_H_

#include <initializer_list>
#include <string>

namespace folva {

enum class Sentence {
  // Failures, each one FailureKind's.
  kCouldNotOpen,
  kCouldNotRead,
  kCouldNotWrite,
  kNoMemoryToConvert,
  kNoMemoryToRead,
  kNoMemoryToWrite,
  kNoMemoryToRun,
  kRecordMissing,
  kNoEntries,
  kInputEnded,
  kNotFileName,
  kStepZero,
  kTooFewSamples,
  kEndedEarly,
  kListedInCatalogue,
  kStandardOutput,
  kConsoleUnreadable,
  kCouldNotChangeDirectory,
  kCouldNotCreateDirectory,
  kCouldNotReadDirectory,
  kOutputCatalogueUnreadable,
  // The dialogue's lines.
  kConverting,
  kFinished,
  kPressEnter,
  kBanner,
  kTotalEntries,
  kListedEntry,  // one cell of the listing, five to a line
  kPrompt,       // the question, with no line end
  // Usage errors: the line, the error itself and the line that follows.
  kUsageError,
  kUnknownOption,
  kNotAnEntry,
  kNumberedFromOne,
  kNotARange,
  kTakesNoEntries,
  kUsedTogether,
  kNoEntryGiven,
  kBeyondOneEntry,
  kBeyondEntries,
  kEmptyFormat,
  kUnknownFormat,
  kFormatNeeded,
  kNotAWavelength,
  kNotForMode,
  kAmbiguousOption,
  kTakesNoValue,
  kNeedsValue,
  kEmptyDirectory,
  kNotAShard,
  kNoShards,
  kShardOutOfRange,
  kTooManyShards,
  kShardWithoutTree,
  kTreeNeedsRoot,
  kTreeEmptyRoot,
  kTreeTakesNoEntries,
  kNotANameTemplate,
  kTryHelp,
  // The command-line modes' results.
  kTableLines,
  kConversionCount,
  kPageEntries,
  kVersion,
  kTreeCount,
  kTreeCountUpdate,
  kConversionCountUpdate,
  kFileUpToDate,
  kTreePages,
  kRepeatsAbscissasOne,  // the classic tables' warning, once a run
  kRepeatsAbscissas,
  kListedDirectory,
  // A run's refusals of an output that an earlier one of the run wrote.
  kWrittenInRun,
  kWrittenForEntry,
  // --nexus.
  kNexusEntries,
  kTreeNexus,
  kNoNexusBuild,
  kNexusNoLibrary,
};

// The sentence's pattern, as the table holds it.
const char* sentence_pattern(Sentence sentence);

// The sentence with each conversion of its pattern replaced by the next of
// `values` (an empty text once they run out), however long they are.
std::string sentence_text(Sentence sentence, std::initializer_list<std::string> values = {});

}  // namespace folva

#endif  // FOLVA_UTIL_SENTENCES_H_
