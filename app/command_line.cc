#include "app/command_line.h"

#include <limits>
#include <string>
#include <vector>

#include "convert/table_format.h"
#include "platform/platform.h"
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
  kWavelength,
  kDirectory,
  kOutputDirectory,
  kTree,
  kShard,
  kQuiet,
  kSync,
  kName,
  kUpdate,
  kReport,
};

struct OptionName {
  const char* long_name;   // with its two dashes
  const char* short_name;  // nullptr: no short form
  Setting setting;
  const ModeRow* mode;  // for kMode
};

// The options that are no mode's; --sync goes with any mode.
constexpr OptionName kSettings[] = {
    {"--format", "-f", Setting::kFormat, nullptr},
    {"--no-header", nullptr, Setting::kNoHeader, nullptr},
    {"--wavelength", nullptr, Setting::kWavelength, nullptr},
    {"--directory", "-C", Setting::kDirectory, nullptr},
    {"--output-dir", "-o", Setting::kOutputDirectory, nullptr},
    {"--tree", "-r", Setting::kTree, nullptr},
    {"--shard", nullptr, Setting::kShard, nullptr},
    {"--quiet", "-q", Setting::kQuiet, nullptr},
    {"--sync", nullptr, Setting::kSync, nullptr},
    {"--name", nullptr, Setting::kName, nullptr},
    {"--update", "-u", Setting::kUpdate, nullptr},
    {"--report", nullptr, Setting::kReport, nullptr},
};

// Every option: the modes' (those an option chooses), then the settings.
// A long one may be abbreviated to a prefix that no other begins with. An
// option of kFormat, kDirectory, kOutputDirectory or kShard takes a value:
// the next argument, or after '=' (--directory=DIR) or the short name
// (-CDIR).
const std::vector<OptionName>& options() {
  static const std::vector<OptionName> all = [] {
    std::vector<OptionName> names;
    for (const ModeRow& row : mode_rows()) {
      if (row.long_name != nullptr) {
        names.push_back({row.long_name, row.short_name, Setting::kMode, &row});
      }
    }
    for (const OptionName& setting : kSettings) names.push_back(setting);
    return names;
  }();
  return all;
}

bool takes_value(const OptionName& option) {
  return option.setting == Setting::kFormat || option.setting == Setting::kWavelength ||
         option.setting == Setting::kDirectory || option.setting == Setting::kOutputDirectory ||
         option.setting == Setting::kShard || option.setting == Setting::kName ||
         option.setting == Setting::kReport;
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
    for (const OptionName& option : options()) {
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
  for (const OptionName& option : options()) {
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
  // A number held at kLargest would be another shard than the one asked.
  const std::string largest = std::to_string(kLargest);
  if (spells_more(n, largest)) {
    *error = sentence_text(Sentence::kTooManyShards, {text, largest});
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

// Adds the formats of a comma list ("xy,csv") to *formats, each once, in
// the order named.
bool add_formats(const std::string& list, std::vector<TableFormat>* formats, std::string* error) {
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = list.find(',', begin);
    const std::string name = list.substr(begin, comma == std::string::npos ? comma : comma - begin);
    TableFormat format = TableFormat::kClassic;
    if (name.empty()) {
      *error = sentence_text(Sentence::kEmptyFormat, {list, table_format_names()});
      return false;
    }
    if (!find_table_format(name, &format)) {
      *error = sentence_text(Sentence::kUnknownFormat, {name, table_format_names()});
      return false;
    }
    bool named = false;
    for (const TableFormat f : *formats) named = named || f == format;
    if (!named) formats->push_back(format);
    if (comma == std::string::npos) return true;
    begin = comma + 1;
  }
}

// What the arguments said, before the mode's rules are applied to it.
// What an option's value is, for the sentence that asks for it.
const char* value_wanted(Setting setting) {
  if (setting == Setting::kShard) return "K/N";
  if (setting == Setting::kName) return "a name such as '{name}-{entry}'";
  if (setting == Setting::kWavelength) return "a wavelength";
  if (setting == Setting::kReport) return "a file";
  return "a directory";
}

// True when --name's value gives a file name whatever the data name and
// the entry's number it is filled with.
bool is_name_template(const std::string& pattern) {
  if (pattern.empty()) return false;
  TableChoice choice;
  choice.name_template = pattern;
  return is_plain_file_name(table_file_name(choice, "N", 1));
}

struct Said {
  const ModeRow* mode = nullptr;  // of the first mode option; nullptr: none
  std::string mode_given;         // that option, as spelt
  std::string table_option;       // the first option about the tables, as spelt
  std::string format_given;       // the first --format, as spelt
  std::vector<TableFormat> formats;
  bool header = true;
  Wavelength wavelength;           // --wavelength
  std::string shard_given;         // --shard, as spelt
  std::string name_given;          // --name, as spelt
  std::string name_template;       // its value
  std::string update_given;        // --update, as spelt
  std::string report_given;        // --report, as spelt
  std::vector<std::string> words;  // the arguments that are not options
};

// Reads the options and their values into *said and *line, and the other
// arguments into said->words.
bool read_arguments(const std::vector<std::string>& args, Said* said, CommandLine* line,
                    std::string* error) {
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    if (options_ended || !looks_like_option(arg)) {
      said->words.push_back(arg);
      continue;
    }
    const OptionName* option = nullptr;
    std::string value;
    bool has_value = false;
    if (!find_option(arg, &option, &value, &has_value, error)) return false;
    if (takes_value(*option) && !has_value) {
      if (i + 1 == args.size()) {
        *error = option->setting == Setting::kFormat
                     ? sentence_text(Sentence::kFormatNeeded, {arg, table_format_names()})
                     : sentence_text(Sentence::kNeedsValue, {arg, value_wanted(option->setting)});
        return false;
      }
      value = args[++i];
    }
    switch (option->setting) {
      case Setting::kMode:
        if (option->mode->unbuilt != nullptr) {
          *error = option->mode->unbuilt();
          return false;
        }
        if (said->mode == nullptr) {
          said->mode_given = arg;
          said->mode = option->mode;
        } else if (option->mode != said->mode) {
          *error = sentence_text(Sentence::kUsedTogether, {said->mode_given, arg});
          return false;
        }
        break;
      case Setting::kWavelength:
        if (said->table_option.empty()) said->table_option = arg;
        if (!parse_wavelength(value, &said->wavelength)) {
          *error = sentence_text(Sentence::kNotAWavelength, {value});
          return false;
        }
        break;
      case Setting::kFormat:
      case Setting::kNoHeader:
        if (said->table_option.empty()) said->table_option = arg;
        if (option->setting == Setting::kNoHeader) {
          said->header = false;
          break;
        }
        if (said->format_given.empty()) said->format_given = arg;
        if (!add_formats(value, &said->formats, error)) return false;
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
        said->shard_given = arg;
        break;
      case Setting::kQuiet:
        line->quiet = true;
        break;
      case Setting::kSync:
        line->sync = true;
        break;
      case Setting::kName:
        if (!is_name_template(value)) {
          *error = sentence_text(Sentence::kNotANameTemplate, {value});
          return false;
        }
        said->name_given = arg;
        said->name_template = value;
        break;
      case Setting::kUpdate:
        if (said->update_given.empty()) said->update_given = arg;
        line->update = true;
        break;
      case Setting::kReport:
        if (value.empty()) {
          *error = sentence_text(Sentence::kNeedsValue, {arg, "a file"});
          return false;
        }
        said->report_given = arg;
        line->report = value;
        break;
    }
  }
  return true;
}

// The tables' options (--format, --no-header, --wavelength), for a mode
// that converts (or none named yet: entries alone convert). A mode that
// writes no table takes only those it names: the page the formats of the
// tables it links, the NeXus file the wavelength; none takes --no-header.
bool choose_tables(const Said& said, CommandLine* line, std::string* error) {
  const ModeRow* mode = said.mode;
  if (!said.name_given.empty() && mode != nullptr && !mode->converts) {
    *error = sentence_text(Sentence::kNotForMode, {said.name_given, said.mode_given});
    return false;
  }
  for (TableChoice& table : line->tables) table.name_template = said.name_template;
  const bool wavelength = !said.wavelength.first.empty();
  if (said.formats.empty() && said.header && !wavelength) return true;
  if (mode != nullptr && !mode->converts) {
    const bool formats_refused = !said.formats.empty() && !mode->names_tables;
    const bool wavelength_refused = wavelength && !mode->takes_wavelength;
    if (!said.header || formats_refused || wavelength_refused) {
      std::string option = said.table_option;  // a mode that names no tables: the first
      if (mode->names_tables || mode->takes_wavelength) {
        option = !said.header      ? "--no-header"
                 : formats_refused ? said.format_given
                                   : "--wavelength";
      }
      *error = sentence_text(Sentence::kNotForMode, {option, said.mode_given});
      return false;
    }
  }
  line->tables.clear();
  for (const TableFormat format : said.formats) {
    line->tables.push_back({format, said.header, said.wavelength, said.name_template});
  }
  if (said.formats.empty()) {
    line->tables.push_back(
        {TableFormat::kClassic, said.header, said.wavelength, said.name_template});
  }
  return true;
}

// --update goes with a mode that writes, --report with one that converts
// (or none named yet: entries alone convert).
bool choose_update(const Said& said, std::string* error) {
  const ModeRow* mode = said.mode;
  if (mode == nullptr) return true;
  if (!said.update_given.empty() && !mode->writes) {
    *error = sentence_text(Sentence::kUsedTogether, {said.update_given, said.mode_given});
    return false;
  }
  if (!said.report_given.empty() && !mode->converts) {
    *error = sentence_text(Sentence::kNotForMode, {said.report_given, said.mode_given});
    return false;
  }
  return true;
}

// --tree ROOT...: the words are roots, for a mode that goes with it (--all
// when none is named).
bool choose_tree(const Said& said, CommandLine* line, std::string* error) {
  if (said.mode != nullptr && !said.mode->with_tree) {
    *error = sentence_text(Sentence::kUsedTogether, {said.mode_given, "--tree"});
    return false;
  }
  for (const std::string& word : said.words) {
    if (reads_as_entry(word)) {
      *error = sentence_text(Sentence::kTreeTakesNoEntries, {word, word});
      return false;
    }
    if (word.empty()) {
      *error = sentence_text(Sentence::kTreeEmptyRoot);
      return false;
    }
  }
  if (said.words.empty()) {
    *error = sentence_text(Sentence::kTreeNeedsRoot);
    return false;
  }
  line->roots = said.words;
  line->mode = said.mode == nullptr ? Mode::kAll : said.mode->mode;
  return true;
}

// The words are entries: for the mode named, or without one, entries to
// convert; neither entries nor a mode is the dialogue, when only where to
// work or how to write is said.
bool choose_entries(const Said& said, CommandLine* line, std::string* error) {
  if (!said.shard_given.empty()) {
    *error = sentence_text(Sentence::kShardWithoutTree, {said.shard_given});
    return false;
  }
  for (const std::string& word : said.words) {
    EntryRange range;
    if (!parse_entry(word, &range, error)) return false;
    line->ranges.push_back(range);
  }
  if (said.mode != nullptr) {
    if (said.mode->entries == ModeEntries::kNone && !line->ranges.empty()) {
      *error =
          sentence_text(Sentence::kTakesNoEntries, {said.mode_given, line->ranges.front().text});
      return false;
    }
    line->mode = said.mode->mode;
    return true;
  }
  if (!line->ranges.empty()) {
    line->mode = Mode::kConvert;
    return true;
  }
  // The dialogue writes the classic table alone, so a choice of tables
  // needs entries.
  const bool settings = !line->directory.empty() || !line->output_directory.empty() || line->sync;
  if (settings && said.table_option.empty()) return true;
  *error = sentence_text(Sentence::kNoEntryGiven);
  return false;
}

}  // namespace

bool parse_command_line(const std::vector<std::string>& args, CommandLine* line,
                        std::string* error) {
  *line = CommandLine();
  if (args.empty()) return true;
  Said said;
  if (!read_arguments(args, &said, line, error) || !choose_tables(said, line, error) ||
      !choose_update(said, error)) {
    return false;
  }
  return line->tree ? choose_tree(said, line, error) : choose_entries(said, line, error);
}

PlaceOptions place_options(const CommandLine& line) {
  return {line.directory, line.output_directory};
}

}  // namespace folva
