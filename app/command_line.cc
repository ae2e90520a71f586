#include "app/command_line.h"

#include <limits>
#include <string>
#include <vector>

#include "util/sentences.h"

namespace folva {
namespace {

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

// What an option sets: a mode, or one of the settings that go with the
// modes.
enum class Setting {
  kMode,
  kFormat,
  kNoHeader,
  kDirectory,
  kOutputDirectory,
  kTree,
  kShard,
  kQuiet,
  kSync,
};

struct OptionName {
  const char* long_name;   // with its two dashes
  const char* short_name;  // nullptr: no short form
  Setting setting;
  Mode mode;  // for kMode
};

// Every option; a long one may be abbreviated to a prefix that no other
// begins with. An option of kFormat, kDirectory, kOutputDirectory or
// kShard takes a value: the next argument, or after '=' (--directory=DIR)
// or the short name (-CDIR).
constexpr OptionName kOptions[] = {
    {"--all", "-a", Setting::kMode, Mode::kAll},
    {"--list", "-l", Setting::kMode, Mode::kList},
    {"--html", nullptr, Setting::kMode, Mode::kHtml},
    {"--help", "-h", Setting::kMode, Mode::kHelp},
    {"--version", "-V", Setting::kMode, Mode::kVersion},
    {"--format", "-f", Setting::kFormat, Mode::kDialogue},
    {"--no-header", nullptr, Setting::kNoHeader, Mode::kDialogue},
    {"--directory", "-C", Setting::kDirectory, Mode::kDialogue},
    {"--output-dir", "-o", Setting::kOutputDirectory, Mode::kDialogue},
    {"--tree", "-r", Setting::kTree, Mode::kDialogue},
    {"--shard", nullptr, Setting::kShard, Mode::kDialogue},
    {"--quiet", "-q", Setting::kQuiet, Mode::kDialogue},
    {"--sync", nullptr, Setting::kSync, Mode::kDialogue},  // goes with any mode
};

bool takes_value(const OptionName& option) {
  return option.setting == Setting::kFormat || option.setting == Setting::kDirectory ||
         option.setting == Setting::kOutputDirectory || option.setting == Setting::kShard;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// The value of a string of digits, held at kLargest when it does not fit.
std::uint64_t digits_value(const std::string& digits) {
  std::uint64_t value = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (kLargest - digit) / 10) return kLargest;
    value = value * 10 + digit;
  }
  return value;
}

// Compares two digit strings as the numbers they spell, however long.
bool spells_more(const std::string& a, const std::string& b) {
  const std::size_t a_start = a.find_first_not_of('0');
  const std::size_t b_start = b.find_first_not_of('0');
  const std::string a_digits = a_start == std::string::npos ? "" : a.substr(a_start);
  const std::string b_digits = b_start == std::string::npos ? "" : b.substr(b_start);
  if (a_digits.size() != b_digits.size()) return a_digits.size() > b_digits.size();
  return a_digits > b_digits;
}

bool parse_entry(const std::string& text, EntryRange* range, std::string* error) {
  const std::size_t dash = text.find('-');
  const std::string first = text.substr(0, dash);
  const std::string last = dash == std::string::npos ? first : text.substr(dash + 1);
  if (!all_digits(first) || !all_digits(last)) {
    *error = sentence_text(Sentence::kNotAnEntry, {text});
    return false;
  }
  range->first = digits_value(first);
  range->last = digits_value(last);
  range->text = text;
  if (range->first == 0 || range->last == 0) {
    *error = sentence_text(Sentence::kNumberedFromOne, {text});
    return false;
  }
  if (spells_more(first, last)) {
    *error = sentence_text(Sentence::kNotARange, {text, first, last});
    return false;
  }
  return true;
}

// Looks up the option that `arg` names, with its value when it carries
// one (--name=VALUE, -CVALUE) in *value and *has_value. False with the
// reason in *error when there is none of that name or more than one that
// an abbreviation fits.
bool find_option(const std::string& arg, const OptionName** found, std::string* value,
                 bool* has_value, std::string* error) {
  *has_value = false;
  if (arg.compare(0, 2, "--") == 0) {
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (equals != std::string::npos) {
      *value = arg.substr(equals + 1);
      *has_value = true;
    }
    std::vector<const OptionName*> fits;  // the options that `name` begins
    for (const OptionName& option : kOptions) {
      const std::string long_name = option.long_name;
      if (long_name == name) {
        fits = {&option};  // an exact name, even where it begins another
        break;
      }
      if (long_name.compare(0, name.size(), name) == 0) fits.push_back(&option);
    }
    if (fits.size() > 1) {
      std::string names;
      for (const OptionName* option : fits) {
        names += std::string(option == fits.front() ? "'" : ", '") + option->long_name + "'";
      }
      *error = sentence_text(Sentence::kAmbiguousOption, {name, names});
      return false;
    }
    if (fits.empty()) {
      *error = sentence_text(Sentence::kUnknownOption, {arg});
      return false;
    }
    *found = fits.front();
    if (*has_value && !takes_value(**found)) {
      *error = sentence_text(Sentence::kTakesNoValue, {(*found)->long_name});
      return false;
    }
    return true;
  }
  for (const OptionName& option : kOptions) {
    if (option.short_name == nullptr) continue;
    if (arg == option.short_name) {
      *found = &option;
      return true;
    }
    if (takes_value(option) && arg.compare(0, 2, option.short_name) == 0) {
      *found = &option;
      *value = arg.substr(2);
      *has_value = true;
      return true;
    }
  }
  *error = sentence_text(Sentence::kUnknownOption, {arg});
  return false;
}

// K/N with 1 <= K <= N.
bool parse_shard(const std::string& text, std::uint64_t* shard, std::uint64_t* shards,
                 std::string* error) {
  const std::size_t slash = text.find('/');
  const std::string k = text.substr(0, slash);
  const std::string n = slash == std::string::npos ? "" : text.substr(slash + 1);
  if (!all_digits(k) || !all_digits(n)) {
    *error = sentence_text(Sentence::kNotAShard, {text});
    return false;
  }
  *shard = digits_value(k);
  *shards = digits_value(n);
  if (*shards == 0) {
    *error = sentence_text(Sentence::kNoShards, {text});
    return false;
  }
  if (*shard == 0 || spells_more(k, n)) {
    *error = sentence_text(Sentence::kShardOutOfRange, {text});
    return false;
  }
  return true;
}

// A ROOT of --tree that reads as an entry number is taken for a mistake:
// --tree converts whole catalogues.
bool reads_as_entry(const std::string& text) {
  const std::size_t dash = text.find('-');
  return all_digits(text.substr(0, dash)) &&
         (dash == std::string::npos || all_digits(text.substr(dash + 1)));
}

// An argument that starts with '-' is an option, except "-" alone and a
// dash before a digit, which are malformed entries and reported as such.
bool looks_like_option(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-' && !is_digit(arg[1]);
}

// The formats that --format names.
constexpr char kFormatNames[] = "classic, xy, xye or csv";

// Adds the formats of a comma list ("xy,csv") to *formats, each once, in
// the order named.
bool add_formats(const std::string& list, std::vector<TableFormat>* formats, std::string* error) {
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = list.find(',', begin);
    const std::string name = list.substr(begin, comma == std::string::npos ? comma : comma - begin);
    TableFormat format = TableFormat::kClassic;
    if (name.empty()) {
      *error = sentence_text(Sentence::kEmptyFormat, {list, kFormatNames});
      return false;
    }
    if (!find_table_format(name, &format)) {
      *error = sentence_text(Sentence::kUnknownFormat, {name, kFormatNames});
      return false;
    }
    bool named = false;
    for (const TableFormat f : *formats) named = named || f == format;
    if (!named) formats->push_back(format);
    if (comma == std::string::npos) return true;
    begin = comma + 1;
  }
}

// The smallest number from `n` on that no earlier range has taken, in the
// chain `next` (next[n] == n: n is free), shortening the chain as it goes.
long next_free(std::vector<long>* next, long n) {
  long free = n;
  while ((*next)[static_cast<std::size_t>(free)] != free) {
    free = (*next)[static_cast<std::size_t>(free)];
  }
  while (n != free) {
    const long after = (*next)[static_cast<std::size_t>(n)];
    (*next)[static_cast<std::size_t>(n)] = free;
    n = after;
  }
  return free;
}

}  // namespace

bool parse_command_line(const std::vector<std::string>& args, CommandLine* line,
                        std::string* error) {
  *line = CommandLine();
  if (args.empty()) return true;
  bool options_ended = false;
  std::string option_given;  // the first mode option, as spelt
  Mode option_mode = Mode::kConvert;
  std::string table_option;  // the first option about the tables, as spelt
  std::vector<TableFormat> formats;
  bool header = true;
  std::string shard_given;         // --shard, as spelt
  std::vector<std::string> words;  // the arguments that are not options
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    if (options_ended || !looks_like_option(arg)) {
      words.push_back(arg);
      continue;
    }
    const OptionName* option = nullptr;
    std::string value;
    bool has_value = false;
    if (!find_option(arg, &option, &value, &has_value, error)) return false;
    if (takes_value(*option) && !has_value) {
      if (i + 1 == args.size()) {
        *error =
            option->setting == Setting::kFormat
                ? sentence_text(Sentence::kFormatNeeded, {arg, kFormatNames})
                : sentence_text(Sentence::kNeedsValue,
                                {arg, option->setting == Setting::kShard ? "K/N" : "a directory"});
        return false;
      }
      value = args[++i];
    }
    switch (option->setting) {
      case Setting::kMode:
        if (option_given.empty()) {
          option_given = arg;
          option_mode = option->mode;
        } else if (option->mode != option_mode) {
          *error = sentence_text(Sentence::kUsedTogether, {option_given, arg});
          return false;
        }
        break;
      case Setting::kFormat:
      case Setting::kNoHeader:
        if (table_option.empty()) table_option = arg;
        if (option->setting == Setting::kNoHeader) {
          header = false;
        } else if (!add_formats(value, &formats, error)) {
          return false;
        }
        break;
      case Setting::kDirectory:
      case Setting::kOutputDirectory:
        if (value.empty()) {
          *error = sentence_text(Sentence::kEmptyDirectory, {arg});
          return false;
        }
        (option->setting == Setting::kDirectory ? line->directory : line->output_directory) = value;
        break;
      case Setting::kTree:
        line->tree = true;
        break;
      case Setting::kShard:
        if (!parse_shard(value, &line->shard, &line->shards, error)) return false;
        shard_given = arg;
        break;
      case Setting::kQuiet:
        line->quiet = true;
        break;
      case Setting::kSync:
        line->sync = true;
        break;
    }
  }
  if (!formats.empty() || !header) {
    const bool converts =
        option_given.empty() || (option_mode != Mode::kList && option_mode != Mode::kHtml &&
                                 option_mode != Mode::kHelp && option_mode != Mode::kVersion);
    // The page names the tables of --format; it writes none, so it takes
    // no --no-header.
    const bool names_tables = option_mode == Mode::kHtml && header;
    if (!converts && !names_tables) {
      const std::string option = option_mode == Mode::kHtml ? "--no-header" : table_option;
      *error = sentence_text(Sentence::kNotForMode, {option, option_given});
      return false;
    }
    line->tables.clear();
    if (formats.empty()) formats.push_back(TableFormat::kClassic);
    for (const TableFormat format : formats) line->tables.push_back({format, header});
  }
  if (line->tree) {
    if (!option_given.empty() && option_mode != Mode::kAll && option_mode != Mode::kList &&
        option_mode != Mode::kHtml) {
      *error = sentence_text(Sentence::kUsedTogether, {option_given, "--tree"});
      return false;
    }
    for (const std::string& word : words) {
      if (reads_as_entry(word)) {
        *error = sentence_text(Sentence::kTreeTakesNoEntries, {word, word});
        return false;
      }
      if (word.empty()) {
        *error = sentence_text(Sentence::kTreeEmptyRoot);
        return false;
      }
    }
    if (words.empty()) {
      *error = sentence_text(Sentence::kTreeNeedsRoot);
      return false;
    }
    line->roots = words;
    line->mode = option_given.empty() ? Mode::kAll : option_mode;
    return true;
  }
  if (!shard_given.empty()) {
    *error = sentence_text(Sentence::kShardWithoutTree, {shard_given});
    return false;
  }
  for (const std::string& word : words) {
    EntryRange range;
    if (!parse_entry(word, &range, error)) return false;
    line->ranges.push_back(range);
  }
  if (option_given.empty()) {
    if (line->ranges.empty()) {
      // Only where to work, or how to write: the dialogue, so. The dialogue
      // writes the classic table alone, so a choice of tables needs entries.
      const bool settings =
          !line->directory.empty() || !line->output_directory.empty() || line->sync;
      if (settings && table_option.empty()) return true;
      *error = sentence_text(Sentence::kNoEntryGiven);
      return false;
    }
    line->mode = Mode::kConvert;
    return true;
  }
  const bool takes_entries = option_mode == Mode::kList || option_mode == Mode::kHtml;
  if (!takes_entries && !line->ranges.empty()) {
    *error = sentence_text(Sentence::kTakesNoEntries, {option_given, line->ranges.front().text});
    return false;
  }
  line->mode = option_mode;
  return true;
}

bool resolve_entries(const std::vector<EntryRange>& ranges, long entries, std::vector<int>* numbers,
                     std::string* error) {
  numbers->clear();
  const auto count = static_cast<std::uint64_t>(entries < 0 ? 0 : entries);
  for (const EntryRange& range : ranges) {
    if (range.last > count) {
      *error = sentence_text(count == 1 ? Sentence::kBeyondOneEntry : Sentence::kBeyondEntries,
                             {range.text, std::to_string(count)});
      return false;
    }
  }
  if (ranges.empty()) {
    for (long n = 1; n <= entries; ++n) numbers->push_back(static_cast<int>(n));
    return true;
  }
  // Each number is visited once however many ranges name it: a chain of
  // free numbers (with one past the last as its end) skips the taken ones.
  std::vector<long> next(static_cast<std::size_t>(count) + 2);
  for (std::size_t n = 0; n < next.size(); ++n) next[n] = static_cast<long>(n);
  for (const EntryRange& range : ranges) {
    const auto last = static_cast<long>(range.last);
    for (long n = next_free(&next, static_cast<long>(range.first)); n <= last;
         n = next_free(&next, n + 1)) {
      numbers->push_back(static_cast<int>(n));
      next[static_cast<std::size_t>(n)] = n + 1;
    }
  }
  return true;
}

}  // namespace folva
