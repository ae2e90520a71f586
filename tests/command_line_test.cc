// The command line parser and the resolution of entries against a
// catalogue's size.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using folva::CommandLine;
using folva::EntryRange;
using folva::Mode;

// Also the value a number too large for 64 bits is held at: 99999999999999999999 and
// 18446744073709551615 both parse to kHuge, while 18446744073709551614 stays kHuge - 1.
constexpr std::uint64_t kHuge = UINT64_MAX;

// The arguments as one trace line, each in brackets.
std::string shown_args(const std::vector<std::string>& args) {
  // The brackets keep empty arguments and blanks visible in a failure's trace: {"", " 3"} becomes
  // "[][ 3]", and no arguments give an empty string.
  std::string shown;
  for (const std::string& arg : args) shown += "[" + arg + "]";
  return shown;
}

// Parses `args` into *line and checks the outcome against `expected_error`
// (empty: they must be accepted, otherwise refused with that sentence);
// true when they were accepted, as expected.
bool accepted_as_expected(const std::vector<std::string>& args, const std::string& expected_error,
                          CommandLine* line) {
  // Stays empty unless the parser refuses; it is streamed into the check below, so that an
  // unexpected refusal shows its sentence.
  std::string error;
  const bool accepted = folva::parse_command_line(args, line, &error);
  // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
  // returning bool cannot do.
  EXPECT_EQ(accepted, expected_error.empty()) << error;
  if (!accepted) {
    EXPECT_EQ(error, expected_error);
  }
  // Both halves matter: a line accepted by mistake also gives false, so the caller does not go on
  // to compare fields with the placeholders of a row that expects a refusal.
  return accepted && expected_error.empty();
}

// One command line and its outcome. Rows that expect a refusal fill mode and ranges with kDialogue
// and {}, which are not compared.
struct ParseCase {
  std::vector<std::string> args;
  Mode mode;                                                    // when accepted
  // Inclusive bounds in the order given, neither sorted nor merged: "3" is {3, 3}, and "2-5", "9",
  // "007" give {2, 5}, {9, 9}, {7, 7}.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;  // when accepted
  // The parser's sentence alone, compared whole, without a prefix or line end.
  std::string error;                                            // empty: accepted
};

TEST(CommandLine, ParsesEveryFormAndRejectsMistakes) {
  // Options may stand before or after entries, and "--" turns what follows into entries, so
  // "--all" after it is refused as a bad number. Short options do not combine ("-al" is unknown),
  // but a dash alone or before a digit is a bad entry, not an unknown option. In the 21-digit
  // range both bounds exceed 64 bits and would clamp to the same kHuge, so its refusal as
  // descending needs more than the clamped values.
  const ParseCase cases[] = {
      {{}, Mode::kDialogue, {}, ""},
      {{"3"}, Mode::kConvert, {{3, 3}}, ""},
      {{"2-5", "9", "007"}, Mode::kConvert, {{2, 5}, {9, 9}, {7, 7}}, ""},
      {{"4-4"}, Mode::kConvert, {{4, 4}}, ""},
      {{"--all"}, Mode::kAll, {}, ""},
      {{"-a"}, Mode::kAll, {}, ""},
      {{"--all", "-a"}, Mode::kAll, {}, ""},
      {{"--list"}, Mode::kList, {}, ""},
      {{"-l", "3", "1-2"}, Mode::kList, {{3, 3}, {1, 2}}, ""},
      {{"3", "--list"}, Mode::kList, {{3, 3}}, ""},
      {{"--html", "2"}, Mode::kHtml, {{2, 2}}, ""},
      {{"--help"}, Mode::kHelp, {}, ""},
      {{"-h"}, Mode::kHelp, {}, ""},
      {{"--version"}, Mode::kVersion, {}, ""},
      {{"-V"}, Mode::kVersion, {}, ""},
      {{"--", "3"}, Mode::kConvert, {{3, 3}}, ""},
      {{"-l", "--", "3"}, Mode::kList, {{3, 3}}, ""},
      {{"99999999999999999999"}, Mode::kConvert, {{kHuge, kHuge}}, ""},
      {{"1-99999999999999999999"}, Mode::kConvert, {{1, kHuge}}, ""},
      {{"18446744073709551615"}, Mode::kConvert, {{kHuge, kHuge}}, ""},
      {{"18446744073709551614"}, Mode::kConvert, {{kHuge - 1, kHuge - 1}}, ""},
      {{"--foo"}, Mode::kDialogue, {}, "unknown option '--foo'"},
      {{"-x", "3"}, Mode::kDialogue, {}, "unknown option '-x'"},
      {{"-al"}, Mode::kDialogue, {}, "unknown option '-al'"},
      {{"--list=3"}, Mode::kDialogue, {}, "option '--list' takes no value"},
      {{"--ALL"}, Mode::kDialogue, {}, "unknown option '--ALL'"},
      {{"--", "--all"},
       Mode::kDialogue,
       {},
       "'--all' is not an entry: give a number N or a range N-M"},
      {{"--"}, Mode::kDialogue, {}, "no entry given: name entries, or use '--all' or '--list'"},
      {{""}, Mode::kDialogue, {}, "'' is not an entry: give a number N or a range N-M"},
      {{"-"}, Mode::kDialogue, {}, "'-' is not an entry: give a number N or a range N-M"},
      {{"-3"}, Mode::kDialogue, {}, "'-3' is not an entry: give a number N or a range N-M"},
      {{"3-"}, Mode::kDialogue, {}, "'3-' is not an entry: give a number N or a range N-M"},
      {{"1-2-3"}, Mode::kDialogue, {}, "'1-2-3' is not an entry: give a number N or a range N-M"},
      {{"+3"}, Mode::kDialogue, {}, "'+3' is not an entry: give a number N or a range N-M"},
      {{" 3"}, Mode::kDialogue, {}, "' 3' is not an entry: give a number N or a range N-M"},
      {{"3a"}, Mode::kDialogue, {}, "'3a' is not an entry: give a number N or a range N-M"},
      {{"0x10"}, Mode::kDialogue, {}, "'0x10' is not an entry: give a number N or a range N-M"},
      {{"0"}, Mode::kDialogue, {}, "'0' is not an entry: entries are numbered from 1"},
      {{"0-4"}, Mode::kDialogue, {}, "'0-4' is not an entry: entries are numbered from 1"},
      {{"5-3"}, Mode::kDialogue, {}, "'5-3' is not a range: 5 is above 3"},
      {{"100000000000000000000-99999999999999999999"},
       Mode::kDialogue,
       {},
       "'100000000000000000000-99999999999999999999' is not a range: 100000000000000000000 is "
       "above 99999999999999999999"},
      {{"2", "--all"}, Mode::kDialogue, {}, "'--all' takes no entries, but '2' was given"},
      {{"-a", "--", "1-3"}, Mode::kDialogue, {}, "'-a' takes no entries, but '1-3' was given"},
      {{"--help", "3"}, Mode::kDialogue, {}, "'--help' takes no entries, but '3' was given"},
      {{"--all", "--list"}, Mode::kDialogue, {}, "'--all' and '--list' cannot be used together"},
      {{"-l", "-V"}, Mode::kDialogue, {}, "'-l' and '-V' cannot be used together"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(shown_args(c.args));
    // Fresh for each row, so no mode or range carries over from the one before.
    CommandLine line;
    // After a refusal, expected or not, the fields have no defined outcome to check; the remaining
    // rows still run.
    if (!accepted_as_expected(c.args, c.error, &line)) continue;
    EXPECT_EQ(line.mode, c.mode);
    // Fatal, because the loop indexes both lists by the expected size; a shorter result would be
    // read past its end.
    ASSERT_EQ(line.ranges.size(), c.ranges.size());
    for (std::size_t i = 0; i < c.ranges.size(); ++i) {
      EXPECT_EQ(line.ranges[i].first, c.ranges[i].first);
      EXPECT_EQ(line.ranges[i].last, c.ranges[i].second);
    }
  }
}

// The options of place, trees, shards and quiet runs, the abbreviations of
// long options, and what they refuse before anything is read or written.
struct SettingCase {
  std::vector<std::string> args;
  // The defaults below let a row that expects a refusal consist of its arguments and this sentence
  // only.
  std::string error;  // empty: accepted with the fields below
  Mode mode = Mode::kDialogue;
  // Empty means that no -C was given; the parser refuses an explicit empty name, so the two cannot
  // be confused. The same holds for the output directory and -o.
  std::string directory = "";
  std::string output_directory = "";
  // Also stands for the tree flag: the test expects `tree` exactly when this is not empty, which
  // works because --tree without a ROOT is refused.
  std::vector<std::string> roots = {};
  // 0 of 0 means no --shard; a given shard has 1 <= shard <= shards, so "7/7" and "1/1" pass while
  // "0/2", "3/2" and "1/0" do not.
  std::uint64_t shard = 0;
  std::uint64_t shards = 0;
  bool quiet = false;
};

TEST(CommandLine, PlacesTreesAndShards) {
  // Place options and --sync alone leave the dialogue in force, but -f or --no-header without
  // entries is refused. --tree implies kAll unless another mode such as --list is named, and takes
  // plain words as directories; one that looks like an entry, as 3 or 2-4, must be written "./3".
  // A value may be attached ("-Cscans", "--out=o") or follow as the next argument. "--h" fits both
  // --html and --help and is refused, while "--v" passes as a prefix and the error names only
  // "--x".
  const SettingCase cases[] = {
      {{"-C", "scans", "--all"}, "", Mode::kAll, "scans", "", {}, 0, 0, false},
      {{"--directory=a b", "3"}, "", Mode::kConvert, "a b", "", {}, 0, 0, false},
      {{"-Cscans", "-oout", "-l"}, "", Mode::kList, "scans", "out", {}, 0, 0, false},
      {{"--output-dir", "out", "--all", "-q"}, "", Mode::kAll, "", "out", {}, 0, 0, true},
      {{"-C", "scans"}, "", Mode::kDialogue, "scans", "", {}, 0, 0, false},
      {{"-o", "out"}, "", Mode::kDialogue, "", "out", {}, 0, 0, false},
      {{"--sync"}, "", Mode::kDialogue, "", "", {}, 0, 0, false},
      {{"-C", "scans", "-f", "xy"}, "no entry given: name entries, or use '--all' or '--list'"},
      {{"--sync", "--no-header"}, "no entry given: name entries, or use '--all' or '--list'"},
      {{"--tree", "a", "b/c"}, "", Mode::kAll, "", "", {"a", "b/c"}, 0, 0, false},
      {{"-r", "a", "--list"}, "", Mode::kList, "", "", {"a"}, 0, 0, false},
      {{"--html", "-r", "./2019"}, "", Mode::kHtml, "", "", {"./2019"}, 0, 0, false},
      {{"-r", "--all", "--", "-x"}, "", Mode::kAll, "", "", {"-x"}, 0, 0, false},
      {{"-r", "a", "--shard", "2/3"}, "", Mode::kAll, "", "", {"a"}, 2, 3, false},
      {{"-r", "a", "--shard=7/7"}, "", Mode::kAll, "", "", {"a"}, 7, 7, false},
      {{"-r", "a", "--shard", "1/1"}, "", Mode::kAll, "", "", {"a"}, 1, 1, false},
      // Unique prefixes of long options; an exact name wins over a longer.
      {{"--dir", "d", "--al"}, "", Mode::kAll, "d", "", {}, 0, 0, false},
      {{"--out=o", "--tr", "r", "--sh", "1/2", "--qu"}, "", Mode::kAll, "", "o", {"r"}, 1, 2, true},
      {{"--li"}, "", Mode::kList, "", "", {}, 0, 0, false},
      {{"--h"}, "option '--h' is ambiguous: it could be '--html', '--help'"},
      {{"--"}, "no entry given: name entries, or use '--all' or '--list'"},
      {{"--v", "--x"}, "unknown option '--x'"},
      {{"-r", "a", "--shard", "0/2"}, "'0/2' is not a shard: K counts from 1 to N"},
      {{"-r", "a", "--shard", "3/2"}, "'3/2' is not a shard: K counts from 1 to N"},
      {{"-r", "a", "--shard", "1/0"}, "'1/0' is not a shard: there must be at least one shard"},
      {{"-r", "a", "--shard", "1"}, "'1' is not a shard: give K/N, shard K of N"},
      {{"-r", "a", "--shard", "-1/2"}, "'-1/2' is not a shard: give K/N, shard K of N"},
      {{"-r", "a", "--shard"}, "option '--shard' needs a value: K/N"},
      {{"--all", "--shard", "1/2"},
       "'--shard' shares out the catalogues of a tree: give '--tree' too"},
      {{"--all", "-o"}, "option '-o' needs a value: a directory"},
      {{"--all", "--output-dir="}, "option '--output-dir=' needs a directory, not an empty name"},
      {{"-C", "", "--all"}, "option '-C' needs a directory, not an empty name"},
      {{"--tree"}, "'--tree' needs at least one directory ROOT"},
      {{"--tree", "scans", "3"},
       "'--tree' converts whole catalogues and takes no entries, but '3' was given (write './3' "
       "for a directory of that name)"},
      {{"-r", "2-4"},
       "'--tree' converts whole catalogues and takes no entries, but '2-4' was given (write "
       "'./2-4' for a directory of that name)"},
      {{"-r", "a", "-V"}, "'-V' and '--tree' cannot be used together"},
      {{"--all=1"}, "option '--all' takes no value"},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(shown_args(c.args));
    CommandLine line;
    if (!accepted_as_expected(c.args, c.error, &line)) continue;
    EXPECT_EQ(line.mode, c.mode);
    EXPECT_EQ(line.directory, c.directory);
    EXPECT_EQ(line.output_directory, c.output_directory);
    // Checked apart from the roots, since the flag is a field of its own that could disagree with
    // them.
    EXPECT_EQ(line.tree, !c.roots.empty());
    EXPECT_EQ(line.roots, c.roots);
    EXPECT_EQ(line.shard, c.shard);
    EXPECT_EQ(line.shards, c.shards);
    EXPECT_EQ(line.quiet, c.quiet);
  }
}

// Gets ranges through the parser instead of building them by hand: the resolver's refusals quote
// the argument as typed, as '1-99999999999999999999', which the clamped bound alone could not give
// back. The arguments must be acceptable; otherwise the test fails but goes on with whatever
// ranges were left.
std::vector<EntryRange> ranges_of(const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  EXPECT_TRUE(folva::parse_command_line(args, &line, &error)) << error;
  return line.ranges;
}

struct ResolveCase {
  std::vector<std::string> args;
  // The size of the catalogue; valid entry numbers run from 1 to this, inclusive.
  long entries;
  // Numbers from 1, in the order first named, without repeats.
  std::vector<int> numbers;  // when resolved
  std::string error;         // empty: resolved
};

TEST(CommandLine, ResolvesRangesInOrderEachEntryOnce) {
  // No ranges at all ("-l") means every entry. In the fourth row 5 comes first, 1-3 adds 1, 2, 3,
  // then 2 and 5 are already taken, 4-6 adds only 4 and 6, and the last 1 adds nothing: 5, 1, 2,
  // 3, 4, 6. One range reaching past the end refuses the whole request, even after good ones, as
  // "1", "6-8" over 7 entries.
  const ResolveCase cases[] = {
      {{"-l"}, 3, {1, 2, 3}, ""},
      {{"3"}, 3, {3}, ""},
      {{"2-5", "9"}, 9, {2, 3, 4, 5, 9}, ""},
      {{"5", "1-3", "2", "5", "4-6", "1"}, 7, {5, 1, 2, 3, 4, 6}, ""},
      {{"3-6", "1-7"}, 7, {3, 4, 5, 6, 1, 2, 7}, ""},
      {{"7-7", "1-1"}, 7, {7, 1}, ""},
      {{"8"}, 7, {}, "'8' is beyond the catalogue, which lists 7 entries"},
      {{"1", "6-8"}, 7, {}, "'6-8' is beyond the catalogue, which lists 7 entries"},
      {{"2"}, 1, {}, "'2' is beyond the catalogue, which lists 1 entry"},
      {{"1-99999999999999999999"},
       7,
       {},
       "'1-99999999999999999999' is beyond the catalogue, which lists 7 entries"},
      {{"18446744073709551615"},
       65534,
       {},
       "'18446744073709551615' is beyond the catalogue, which lists 65534 entries"},
  };
  for (const ResolveCase& c : cases) {
    // back() needs at least one argument, so a row without ranges is written with "-l" rather than
    // an empty list.
    SCOPED_TRACE(c.args.back());
    std::vector<int> numbers;
    std::string error;
    const bool resolved = folva::resolve_entries(ranges_of(c.args), c.entries, &numbers, &error);
    // Fatal on a mismatch, so the branches below compare the numbers or the sentence only for the
    // outcome the row expects.
    ASSERT_EQ(resolved, c.error.empty()) << error;
    if (resolved) {
      EXPECT_EQ(numbers, c.numbers);
    } else {
      EXPECT_EQ(error, c.error);
    }
  }
}

// The widest catalogue named in full thousands of times over: every number
// once, in the order first named, without visiting the repeats one by one
// (this would take minutes if every repeat were walked).
TEST(CommandLine, ResolvesManyWideRangesOverTheLargestCatalogue) {
  constexpr long kEntries = 65534;
  // Walking each repeat would take 200000 times 65533 steps, about 13 billion.
  std::vector<std::string> args(200000, "2-65534");
  // The one number the wide ranges leave out, placed after the first 1000 of them: by then 2 to
  // 65534 are all taken, so 1 must come last, and the 199000 ranges after it add nothing.
  args.insert(args.begin() + 1000, "1");
  std::vector<int> numbers;
  std::string error;
  ASSERT_TRUE(folva::resolve_entries(ranges_of(args), kEntries, &numbers, &error)) << error;
  // Guards the indexing below and back(), and together with the values checked there rules out
  // repeats.
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kEntries));
  // Number n sits at index n - 2: 2 at 0 and 65534 at 65532, which leaves the last index, 65533,
  // for 1.
  for (int n = 2; n <= kEntries; ++n) ASSERT_EQ(numbers[static_cast<std::size_t>(n - 2)], n);
  EXPECT_EQ(numbers.back(), 1);
}

}  // namespace
