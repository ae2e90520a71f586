/*
 * Holds the table of printf-style patterns and fills one in from values that are already text.
 * sentence_pattern uses the enumerator as an index into the table, which the compile-time checks
 * of its order and size make possible. sentence_text walks the pattern, copies plain characters
 * and puts the next value in place of each conversion, so no argument types have to match and no
 * fixed buffer limits a value. A conversion's width and '-' take effect, while its length and
 * letter just mark where it ends.
 */
#include "util/sentences.h"

#include <cstddef>

namespace folva {
namespace {

// The enumerator stands beside its pattern for the compile-time check of the order; the lookup
// goes by position and reads the pattern alone. The patterns are string literals, so pointers to
// them stay valid for the whole run.
struct SentenceRow {
  Sentence sentence;
  const char* pattern;
};

// Every sentence the program prints. The manual page's DIAGNOSTICS list
// each failure's pattern (a test checks that they do); the dialogue's lines
// and the results are part of the program's output, whose bytes scripts
// rely on.
constexpr SentenceRow kSentences[] = {
    {Sentence::kCouldNotOpen, "Error: Could not open the file '%s'"},
    {Sentence::kCouldNotRead, "Error: Could not read the file '%s'"},
    {Sentence::kCouldNotWrite, "Error: Could not write the file '%s'"},
    {Sentence::kNoMemoryToConvert, "Error: Not enough memory to convert '%s'"},
    {Sentence::kNoMemoryToRead, "Error: Not enough memory to read the file '%s'"},
    {Sentence::kNoMemoryToWrite, "Error: Not enough memory to write the file '%s'"},
    {Sentence::kNoMemoryToRun, "Error: Not enough memory to run"},
    {Sentence::kRecordMissing, "Error: The file '%s' ends before record %u"},
    {Sentence::kNoEntries, "Error: The file '%s' lists no entries"},
    {Sentence::kInputEnded, "Error: The input ended before an entry of '%s' was chosen"},
    {Sentence::kNotFileName, "Error: The data name '%s' is not a file name in this directory"},
    {Sentence::kStepZero, "Error: The entry for the file '%s' has a step of 0 and never ends"},
    {Sentence::kTooFewSamples,
     "Error: The file '%s' holds %llu samples, fewer than the %llu needed"},
    {Sentence::kEndedEarly, "Error: The file '%s' ended before the last sample of the range"},
    {Sentence::kListedInCatalogue, "Error: The file '%s' is listed in '%s' and is not overwritten"},
    {Sentence::kStandardOutput, "Error: Could not write the standard output"},
    {Sentence::kConsoleUnreadable, "exit routine error GetLastError=%i "},
    {Sentence::kCouldNotChangeDirectory, "Error: Could not change to the directory '%s'"},
    {Sentence::kCouldNotCreateDirectory, "Error: Could not create the directory '%s'"},
    {Sentence::kCouldNotReadDirectory, "Error: Could not read the directory"},
    {Sentence::kOutputCatalogueUnreadable,
     "Error: The output directory's catalogue '%s' cannot be read whole (%s): nothing is written"},
    {Sentence::kConverting, " Converting Data ..."},
    {Sentence::kFinished, "... Finished."},
    {Sentence::kPressEnter, " Press Enter to continue "},
    {Sentence::kBanner, "*** FOLVA.EXE ***"},
    {Sentence::kTotalEntries, " Total Number of Identified Data : %2ld"},
    {Sentence::kListedEntry, " [%2zu] %8s"},
    {Sentence::kPrompt, " Select No. of Data ( 1 - %2ld) : "},
    {Sentence::kUsageError, "folva: %s"},
    {Sentence::kUnknownOption, "unknown option '%s'"},
    {Sentence::kNotAnEntry, "'%s' is not an entry: give a number N or a range N-M"},
    {Sentence::kNumberedFromOne, "'%s' is not an entry: entries are numbered from 1"},
    {Sentence::kNotARange, "'%s' is not a range: %s is above %s"},
    {Sentence::kTakesNoEntries, "'%s' takes no entries, but '%s' was given"},
    {Sentence::kUsedTogether, "'%s' and '%s' cannot be used together"},
    {Sentence::kNoEntryGiven, "no entry given: name entries, or use '--all' or '--list'"},
    {Sentence::kBeyondOneEntry, "'%s' is beyond the catalogue, which lists %s entry"},
    {Sentence::kBeyondEntries, "'%s' is beyond the catalogue, which lists %s entries"},
    {Sentence::kEmptyFormat, "'%s' holds an empty format: give %s, joined by commas"},
    {Sentence::kUnknownFormat, "unknown format '%s': give %s"},
    {Sentence::kFormatNeeded, "'%s' needs a format: %s"},
    {Sentence::kNotAWavelength,
     "'%s' is not a wavelength: give angstroms as A, A,A2 or A,A2,RATIO, each a positive number"},
    {Sentence::kNotForMode, "'%s' is for converting, not for '%s'"},
    {Sentence::kAmbiguousOption, "option '%s' is ambiguous: it could be %s"},
    {Sentence::kTakesNoValue, "option '%s' takes no value"},
    {Sentence::kNeedsValue, "option '%s' needs a value: %s"},
    {Sentence::kEmptyDirectory, "option '%s' needs a directory, not an empty name"},
    {Sentence::kNotAShard, "'%s' is not a shard: give K/N, shard K of N"},
    {Sentence::kNoShards, "'%s' is not a shard: there must be at least one shard"},
    {Sentence::kShardOutOfRange, "'%s' is not a shard: K counts from 1 to N"},
    {Sentence::kTooManyShards, "'%s' is not a shard: N is at most %s"},
    {Sentence::kShardWithoutTree, "'%s' shares out the catalogues of a tree: give '--tree' too"},
    {Sentence::kTreeNeedsRoot, "'--tree' needs at least one directory ROOT"},
    {Sentence::kTreeEmptyRoot, "'--tree' needs directories, not an empty name"},
    {Sentence::kTreeTakesNoEntries,
     "'--tree' converts whole catalogues and takes no entries, but '%s' was given (write './%s' "
     "for a directory of that name)"},
    {Sentence::kNotANameTemplate,
     "'%s' is not a name for tables: give a file name, in which {name} stands for the data name "
     "and {entry} for the entry's number"},
    {Sentence::kTryHelp, "Try 'folva --help'."},
    {Sentence::kTableLines, "%s: %llu lines"},
    {Sentence::kConversionCount, "%lu converted, %lu failed"},
    {Sentence::kPageEntries, "%s: %zu entries, %zu plotted"},
    {Sentence::kVersion, "folva %s"},
    {Sentence::kTreeCount, "%lu catalogues, %lu converted, %lu failed"},
    {Sentence::kTreeCountUpdate, "%lu catalogues, %lu converted, %lu up to date, %lu failed"},
    {Sentence::kConversionCountUpdate, "%lu converted, %lu up to date, %lu failed"},
    {Sentence::kFileUpToDate, "%s: up to date"},
    {Sentence::kTreePages, "%lu catalogues, %lu pages written, %lu failed"},
    {Sentence::kRepeatsAbscissasOne,
     "Warning: 1 classic table repeats abscissas (a step below 0.01); --format xy keeps it exact"},
    {Sentence::kRepeatsAbscissas,
     "Warning: %lu classic tables repeat abscissas (steps below 0.01); --format xy keeps them "
     "exact"},
    {Sentence::kListedDirectory, "%s:"},
    {Sentence::kWrittenInRun, "Error: %s was written for %s in this run, not written for %s"},
    {Sentence::kWrittenForEntry,
     "Error: %s was written for entry %s in this run, not written for entry %s (see --name)"},
    // --nexus.
    {Sentence::kNexusEntries, "%s: %zu entries"},
    {Sentence::kTreeNexus, "%lu catalogues, %lu NeXus files written, %lu failed"},
    {Sentence::kNoNexusBuild, "this build has no NeXus output (built without HDF5)"},
    {Sentence::kNexusNoLibrary, "Error: The HDF5 library '%s' could not be loaded (%s)"},
};

// Taken from the array itself, so a row added or removed changes the count and the checks below
// with it.
constexpr std::size_t kSentenceCount = sizeof kSentences / sizeof kSentences[0];

// Row i holds sentence i, so that a sentence is found by its value.
constexpr bool rows_in_order() {
  for (std::size_t i = 0; i < kSentenceCount; ++i) {
    if (static_cast<std::size_t>(kSentences[i].sentence) != i) return false;
  }
  return true;
}
// A row swapped with another, or left out before the last, would make sentence_pattern return
// another sentence's text. Here it stops the build: with the first two rows swapped, row 0 holds
// value 1 and the check fails.
static_assert(rows_in_order(), "kSentences lists the sentences in the order of Sentence");
// The order check sees just the rows that exist, so a table cut short at its end would pass it,
// and looking up the last sentence would read past the array. A sentence added after
// kNexusNoLibrary has to be named here in its place.
static_assert(static_cast<std::size_t>(Sentence::kNexusNoLibrary) + 1 == kSentenceCount,
              "every Sentence has its row");

// Flags, width and precision are accepted as one run, in whatever order they come. sentence_text
// picks out the '-', the '.' and the digits before the '.'; the other flags have no effect.
bool is_flag_or_width(char c) {
  return c == '-' || c == '+' || c == ' ' || c == '#' || c == '.' || (c >= '0' && c <= '9');
}

// These are letters too, so sentence_text has to pass over them before it tests is_letter.
// Otherwise the first 'l' of "%llu" would end the conversion and "lu" would be printed as text.
bool is_length(char c) { return c == 'h' || c == 'l' || c == 'z' || c == 'j' || c == 't'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// The index is not tested at run time, so the argument must be a named enumerator.
const char* sentence_pattern(Sentence sentence) {
  return kSentences[static_cast<std::size_t>(sentence)].pattern;
}

std::string sentence_text(Sentence sentence, std::initializer_list<std::string> values) {
  const std::string pattern = sentence_pattern(sentence);
  // Moves on by one at each conversion, so the values must come in the pattern's order; those left
  // over at the end are ignored. Just the pattern is scanned, so a '%' inside a value is copied
  // like any other character.
  const std::string* value = values.begin();
  std::string text;
  text.reserve(pattern.size() + 16);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      text += pattern[i];
      continue;
    }
    // A conversion: flags and width, a length, then its letter. The value
    // is padded with spaces to the width, on the left unless a '-' says
    // otherwise, as printf pads it.
    std::size_t end = i + 1;
    bool left = false;
    // Stays 0 when the pattern gives no width, and then no padding is added.
    std::size_t width = 0;
    bool in_precision = false;
    for (; end < pattern.size() && is_flag_or_width(pattern[end]); ++end) {
      const char c = pattern[end];
      if (c == '-') left = true;
      // Digits after the '.' must not count towards the width: "%8.3s" has width 8, not 83. The
      // precision itself is passed over and does not shorten the value.
      if (c == '.') in_precision = true;
      if (c >= '0' && c <= '9' && !in_precision)
        width = width * 10 + static_cast<std::size_t>(c - '0');
    }
    while (end < pattern.size() && is_length(pattern[end])) ++end;
    // "%2ld" arrives here with width 2 and `end` on the 'd'. The value "7" becomes " 7", while
    // "12" and "123" go in unchanged, as a width never cuts a value.
    if (end < pattern.size() && is_letter(pattern[end])) {
      const std::string shown = value != values.end() ? *value++ : std::string();
      // The sizes are unsigned, so subtracting without the test would wrap to a huge padding for a
      // value longer than the width. The width is counted in bytes, not in characters.
      const std::size_t pad = width > shown.size() ? width - shown.size() : 0;
      if (!left) text.append(pad, ' ');
      text += shown;
      if (left) text.append(pad, ' ');
      // The loop's own ++i then steps past the conversion's letter.
      i = end;
    } else {
      // No letter follows, so this is no conversion and uses up no value. `i` stays on the '%',
      // and the characters looked at after it are scanned again as ordinary text.
      text += '%';
    }
  }
  return text;
}

}  // namespace folva
