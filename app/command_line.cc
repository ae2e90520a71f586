#include "app/command_line.h"

#include <limits>

#include "util/sentences.h"

namespace folva {
namespace {

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

struct OptionName {
  const char* long_name;
  const char* short_name;  // nullptr: no short form
  Mode mode;
};

constexpr OptionName kOptions[] = {
    {"--all", "-a", Mode::kAll},         {"--list", "-l", Mode::kList},
    {"--html", nullptr, Mode::kHtml},    {"--help", "-h", Mode::kHelp},
    {"--version", "-V", Mode::kVersion},
};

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

// Looks up an option; false when there is none of that name.
bool find_option(const std::string& arg, Mode* mode) {
  for (const OptionName& option : kOptions) {
    if (arg == option.long_name || (option.short_name != nullptr && arg == option.short_name)) {
      *mode = option.mode;
      return true;
    }
  }
  return false;
}

// An argument that starts with '-' is an option, except "-" alone and a
// dash before a digit, which are malformed entries and reported as such.
bool looks_like_option(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-' && !is_digit(arg[1]);
}

// The option that names the tables' formats, with its value in the next
// argument ("-f xy"), or joined to it ("-fxy", "--format=xy").
constexpr char kFormatOption[] = "--format";
constexpr char kFormatShort[] = "-f";
constexpr char kNoHeaderOption[] = "--no-header";
constexpr char kFormatNames[] = "classic, xy, xye or csv";

// The value of a format option joined to it; false for any other argument.
bool joined_format_value(const std::string& arg, std::string* value) {
  const std::string long_form = std::string(kFormatOption) + "=";
  if (arg.compare(0, long_form.size(), long_form) == 0) {
    *value = arg.substr(long_form.size());
    return true;
  }
  if (arg.size() > 2 && arg.compare(0, 2, kFormatShort) == 0) {
    *value = arg.substr(2);
    return true;
  }
  return false;
}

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
  std::string table_option;    // the first option about the tables, as spelt
  std::string format_pending;  // a format option whose value comes next
  std::vector<TableFormat> formats;
  bool header = true;
  for (const std::string& arg : args) {
    std::string value;
    if (!format_pending.empty()) {
      value = arg;
      format_pending.clear();
      if (!add_formats(value, &formats, error)) return false;
      continue;
    }
    if (!options_ended && looks_like_option(arg) &&
        (arg == kFormatOption || arg == kFormatShort || arg == kNoHeaderOption ||
         joined_format_value(arg, &value))) {
      if (table_option.empty()) table_option = arg;
      if (arg == kNoHeaderOption) {
        header = false;
      } else if (arg == kFormatOption || arg == kFormatShort) {
        format_pending = arg;
      } else if (!add_formats(value, &formats, error)) {
        return false;
      }
      continue;
    }
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    if (!options_ended && arg == "--sync") {
      line->sync = true;  // goes with any mode
      continue;
    }
    if (!options_ended && looks_like_option(arg)) {
      Mode mode = Mode::kConvert;
      if (!find_option(arg, &mode)) {
        *error = sentence_text(Sentence::kUnknownOption, {arg});
        return false;
      }
      if (option_given.empty()) {
        option_given = arg;
        option_mode = mode;
      } else if (mode != option_mode) {
        *error = sentence_text(Sentence::kUsedTogether, {option_given, arg});
        return false;
      }
      continue;
    }
    EntryRange range;
    if (!parse_entry(arg, &range, error)) return false;
    line->ranges.push_back(range);
  }
  if (!format_pending.empty()) {
    *error = sentence_text(Sentence::kFormatNeeded, {format_pending, kFormatNames});
    return false;
  }
  if (!formats.empty() || !header) {
    const bool converts =
        option_given.empty() || (option_mode != Mode::kList && option_mode != Mode::kHtml &&
                                 option_mode != Mode::kHelp && option_mode != Mode::kVersion);
    // The page names the tables of --format; it writes none, so it takes
    // no --no-header.
    const bool names_tables = option_mode == Mode::kHtml && header;
    if (!converts && !names_tables) {
      const std::string option = option_mode == Mode::kHtml ? kNoHeaderOption : table_option;
      *error = sentence_text(Sentence::kNotForMode, {option, option_given});
      return false;
    }
    line->tables.clear();
    if (formats.empty()) formats.push_back(TableFormat::kClassic);
    for (const TableFormat format : formats) line->tables.push_back({format, header});
  }
  if (option_given.empty()) {
    if (line->ranges.empty()) {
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
