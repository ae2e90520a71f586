// Fuzzes the command line: each input byte picks an argument from a
// vocabulary of options (whole, abbreviated, ambiguous, with '=' and glued
// values), values good and bad, entries and roots. parse_command_line must
// agree with a model written here from the rules the manual gives: whether
// the line is taken, and then its mode, tree and roots; a refused line
// comes with a sentence. For a refused line (one in eight) the program
// itself is run too, in a scratch directory holding a catalogue: it must end
// with status 2, print nothing on standard output, and leave the directory
// as it was.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "fuzz/fuzz_support.h"
#include "tests/harness.h"

extern char** environ;

using folva_fuzz::check;

namespace {

// An input byte selects a word by its remainder, so adding, removing or moving a word changes what
// saved inputs mean, and one byte can reach at most 256 words.
const char* const kWords[] = {
    "--all",
    "-a",
    "--list",
    "-l",
    "--html",
    "--help",
    "-h",
    "--version",
    "-V",
    "--al",
    "--li",
    "--h",  // --help, --html: ambiguous
    "--he",
    "--ht",
    "--ver",
    "-q",
    "--quiet",
    "--sync",
    "--sy",
    "--tree",
    "-r",
    "--tr",
    "-o",
    "out",
    "-C",
    "d",
    "--format",
    "-f",
    "xy",
    "csv",
    "xye",
    "classic",
    "bogus",
    "xy,csv",
    "xy,",
    "--no-header",
    "--no",
    "--shard",
    "1/2",
    "2/2",
    "0/2",
    "3/2",
    "1/0",
    "1/99999999999999999999",
    "--name",
    "{name}-{entry}",
    "a/b",
    "1",
    "2-5",
    "5-2",
    "0",
    "18446744073709551616",
    "x",
    "-",
    "-5",
    "--",
    "--bogus",
    "",
    "--all=1",
    "--directory=d",
    "--output-dir=",
    "-Cd",
    "-oo",
    "-fxy",
    "--format=csv",
    "--shard=1/3",
    "-x",
    "--d",
    "--o",
    "--s",  // --shard, --sync: ambiguous
    "--n",  // --name, --no-header
};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

// The model's options, by their long names; the modes' and the settings'.
enum class Opt {
  // The first five values index kModes in model, so they must stay first and in that table's
  // order: kHtml is 2 and picks Mode::kHtml.
  kAll,
  kList,
  kHtml,
  kHelp,
  kVersion,
  kFormat,
  kNoHeader,
  kDirectory,
  kOutput,
  kTree,
  kShard,
  kQuiet,
  kSync,
  kName,
  kWavelength
};
struct OptName {
  const char* name;
  // Null when the option has no short form, so it must be tested before it is compared with a
  // string.
  const char* short_name;
  Opt opt;
};
const OptName kOpts[] = {
    {"--all", "-a", Opt::kAll},
    {"--list", "-l", Opt::kList},
    {"--html", nullptr, Opt::kHtml},
    {"--help", "-h", Opt::kHelp},
    {"--version", "-V", Opt::kVersion},
    {"--format", "-f", Opt::kFormat},
    {"--no-header", nullptr, Opt::kNoHeader},
    {"--wavelength", nullptr, Opt::kWavelength},
    {"--directory", "-C", Opt::kDirectory},
    {"--output-dir", "-o", Opt::kOutput},
    {"--tree", "-r", Opt::kTree},
    {"--shard", nullptr, Opt::kShard},
    {"--quiet", "-q", Opt::kQuiet},
    {"--sync", nullptr, Opt::kSync},
    {"--name", nullptr, Opt::kName},
};

// These options need a value, glued on, after '=' or in the next argument; with the others, model
// refuses a line that gives one after '='.
bool has_value(Opt o) {
  return o == Opt::kFormat || o == Opt::kDirectory || o == Opt::kOutput || o == Opt::kShard ||
         o == Opt::kName || o == Opt::kWavelength;
}
bool digits(const std::string& s) {
  // An empty string is no number. This is what makes "-5", split at its dash into "" and "5", fail
  // as an entry.
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}
// Compares digit strings as numbers.
bool more(std::string a, std::string b) {
  // With leading zeros gone, the longer string is the larger number and equal lengths compare
  // digit by digit, so no value can overflow. "10" exceeds "9" by its length, "007" equals "7",
  // and a string of zeros becomes empty, below every positive number. Both arguments must hold
  // digits only.
  a.erase(0, a.find_first_not_of('0') == std::string::npos ? a.size() : a.find_first_not_of('0'));
  b.erase(0, b.find_first_not_of('0') == std::string::npos ? b.size() : b.find_first_not_of('0'));
  return a.size() != b.size() ? a.size() > b.size() : a > b;
}
bool good_formats(const std::string& list) {
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = list.find(',', begin);
    // The piece after a trailing comma is empty and matches no format, so "xy," is refused, and so
    // is an empty list.
    const std::string f = list.substr(begin, comma == std::string::npos ? comma : comma - begin);
    if (f != "classic" && f != "xy" && f != "xye" && f != "csv" && f != "gsas" && f != "cif")
      return false;
    if (comma == std::string::npos) return true;
    begin = comma + 1;
  }
}
// Takes K/N with 1 <= K <= N and N no larger than an unsigned 64-bit integer holds. The digits are
// checked first because more() compares only digit strings. "3/2" fails since 3 exceeds 2, "1/0"
// since N is 0, and "1/99999999999999999999" since N is too large.
bool good_shard(const std::string& v) {
  const std::size_t slash = v.find('/');
  if (slash == std::string::npos) return false;
  const std::string k = v.substr(0, slash), n = v.substr(slash + 1);
  if (!digits(k) || !digits(n) || !more(n, "0") || !more(k, "0") || more(k, n)) return false;
  return !more(n, "18446744073709551615");
}
// A single number counts as a range from itself to itself. "2-5" passes, while "5-2" and "0" fail.
// There is no upper limit: "18446744073709551616" passes.
bool entry_word(const std::string& w) {  // a well-formed ENTRY or FIRST-LAST
  const std::size_t dash = w.find('-');
  const std::string a = w.substr(0, dash), b = dash == std::string::npos ? a : w.substr(dash + 1);
  return digits(a) && digits(b) && more(a, "0") && more(b, "0") && !more(a, b);
}
// Looser than entry_word: "0" and "5-2" read as entries here although neither is well formed. With
// --tree such a word is refused as a root, even where it could not have been a valid entry.
bool reads_as_entry(const std::string& w) {
  const std::size_t dash = w.find('-');
  return digits(w.substr(0, dash)) && (dash == std::string::npos || digits(w.substr(dash + 1)));
}

// `ok` starts false, so an early return from model is a refusal; the other fields count only when
// it is true.
struct Outcome {
  bool ok = false;
  folva::Mode mode = folva::Mode::kDialogue;
  bool tree = false;
  std::vector<std::string> roots;
};

// Reads the arguments from left to right, refusing a bad option or value at once. Rules about
// combinations wait until the loop is over, because the options they concern may come in any
// order.
Outcome model(const std::vector<std::string>& args) {
  Outcome out;
  if (args.empty()) {
    out.ok = true;
    return out;
  }
  int mode = -1;  // an Opt of a mode
  bool table_option = false, header = true, formats = false, name = false, shard = false;
  bool settings = false;
  std::vector<std::string> words;
  bool ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only the first "--" ends the options; a later one is an ordinary word.
    if (!ended && a == "--") {
      ended = true;
      continue;
    }
    // A lone "-" and a dash followed by a digit are words, so "-5" is judged as an entry or a root
    // and not as an unknown option.
    if (ended || a.size() < 2 || a[0] != '-' || (a[1] >= '0' && a[1] <= '9')) {
      words.push_back(a);
      continue;
    }
    const OptName* found = nullptr;
    std::string value;
    bool valued = false;
    if (a.compare(0, 2, "--") == 0) {
      const std::size_t eq = a.find('=');
      const std::string n = a.substr(0, eq);
      if (eq != std::string::npos) value = a.substr(eq + 1), valued = true;
      int fits = 0;
      // An exact name settles the search at once. Otherwise every option that begins with the text
      // is counted, and only a single fit is accepted: "--ver" fits --version alone, "--n" fits
      // both --no-header and --name, and "--bogus" fits none.
      for (const OptName& o : kOpts) {
        if (n == o.name) {
          found = &o;
          fits = 1;
          break;
        }
        if (std::string(o.name).compare(0, n.size(), n) == 0) found = &o, ++fits;
      }
      if (fits != 1) return out;
      if (valued && !has_value(found->opt)) return out;
    } else {
      for (const OptName& o : kOpts) {
        if (o.short_name == nullptr) continue;
        if (a == o.short_name) {
          found = &o;
          break;
        }
        // Only an option with a value may have text glued to its letter: "-Cd" gives -C the value
        // "d". The other short options must match whole.
        if (has_value(o.opt) && a.compare(0, 2, o.short_name) == 0) {
          found = &o, value = a.substr(2), valued = true;
          break;
        }
      }
      if (found == nullptr) return out;
    }
    if (has_value(found->opt) && !valued) {
      if (i + 1 == args.size()) return out;
      // The next argument is the value whatever it looks like: after "--format", "--all" is read
      // as a list of formats and refused as one, not taken as a mode.
      value = args[++i];
    }
    switch (found->opt) {
      case Opt::kFormat:
        table_option = true, formats = true;
        if (!good_formats(value)) return out;
        break;
      case Opt::kNoHeader:
        table_option = true, header = false;
        break;
      case Opt::kWavelength:
        return out;  // not in the vocabulary: no value of it is modelled
      case Opt::kDirectory:
      case Opt::kOutput:
        // "--output-dir=" does carry a value, but an empty one, so it gets past the test for a
        // missing value and is refused here.
        if (value.empty()) return out;
        settings = true;
        break;
      case Opt::kTree:
        out.tree = true;
        break;
      case Opt::kShard:
        if (!good_shard(value)) return out;
        shard = true;
        break;
      case Opt::kSync:
        settings = true;
        break;
      case Opt::kQuiet:
        break;
      case Opt::kName:
        // A template of no separator that names something.
        if (value.empty() || value.find('/') != std::string::npos) return out;
        name = true;
        break;
      default:
        // Naming one mode twice is allowed, two different modes are not: "-a --all" passes this
        // test, "-a --list" fails it.
        if (mode >= 0 && mode != static_cast<int>(found->opt)) return out;
        mode = static_cast<int>(found->opt);
    }
  }
  // A line that names no mode counts as converting here, whether it turns out to have entries or
  // not.
  const bool converts = mode < 0 || mode == static_cast<int>(Opt::kAll);
  const bool names_tables = mode == static_cast<int>(Opt::kHtml);
  if (name && !converts) return out;
  // --html accepts --format but not --no-header, and the other modes that do not convert accept
  // neither: "--html -f xy" passes, "--list -f xy" is refused.
  if ((formats || !header) && !converts && !(names_tables && header)) return out;
  static const folva::Mode kModes[] = {folva::Mode::kAll, folva::Mode::kList, folva::Mode::kHtml,
                                       folva::Mode::kHelp, folva::Mode::kVersion};
  if (out.tree) {
    if (mode == static_cast<int>(Opt::kHelp) || mode == static_cast<int>(Opt::kVersion)) return out;
    for (const std::string& w : words) {
      if (reads_as_entry(w) || w.empty()) return out;
    }
    if (words.empty()) return out;
    out.roots = words;
    // With --tree and no mode named, the line means --all.
    out.mode = mode < 0 ? folva::Mode::kAll : kModes[mode];
    out.ok = true;
    return out;
  }
  // The tree lines have all returned by now, so a shard without --tree is refused.
  if (shard) return out;
  for (const std::string& w : words) {
    if (!entry_word(w)) return out;
  }
  if (mode >= 0) {
    const bool no_entries = mode == static_cast<int>(Opt::kAll) ||
                            mode == static_cast<int>(Opt::kHelp) ||
                            mode == static_cast<int>(Opt::kVersion);
    if (no_entries && !words.empty()) return out;
    out.mode = kModes[mode];
    out.ok = true;
    return out;
  }
  if (!words.empty()) {
    out.mode = folva::Mode::kConvert;
    out.ok = true;
    return out;
  }
  // With neither a mode nor entries the line can only open the dialogue, and it needs a directory,
  // an output directory or --sync to do so. "--sync" alone is taken; "--quiet" alone and "--sync
  // --no-header" are refused.
  out.ok = settings && !table_option;
  return out;
}

struct Scene {
  folva_fuzz::Scratch scratch;
  folva_fuzz::DirSnapshot before;
};

// Built on the first call and kept for the rest of the process. The snapshot is taken last so that
// it includes the files written here; every later run is compared with it, so nothing else may
// write to the work directory.
const Scene& scene() {
  static const Scene made = [] {
    Scene s;
    s.scratch = folva_fuzz::make_scratch("command-line");
    std::filesystem::create_directory(s.scratch.work + "/d");
    folva_test::write_file(s.scratch.work + "/INDEX",
                           folva_test::index_bytes({{"X", 10000, 10100, 20}}));
    folva_test::write_file(s.scratch.work + "/X", folva_test::sample_bytes(folva_test::ramp(5)));
    s.before = folva_fuzz::snapshot(s.scratch.work);
    return s;
  }();
  return made;
}

// The program run with `args` in the scene: its status, and whether it
// printed anything on standard output.
int run_program(const std::vector<std::string>& args, bool* printed) {
  // The captured output goes under the scratch root and not into the work directory, where the
  // snapshot would report it as a change. It is truncated at each start, so text from an earlier
  // run is not counted.
  const std::string out = scene().scratch.root + "/stdout";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> all = {FOLVA_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of `all`, which must therefore stay unchanged until the program
  // has been spawned.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const folva_fuzz::InDir in(scene().scratch.work);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, FOLVA_EXE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  check(spawned == 0, "the program could not be started");
  // libFuzzer's timer for -timeout interrupts the wait every second.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) check(errno == EINTR, "the program could not be waited for");
  *printed = std::filesystem::file_size(out) != 0;
  // A death by signal gives 129 or more, for example 139 for signal 11, so a crash can never pass
  // for the expected status 2.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string shown(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += " '" + a + "'";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The return value -1 tells libFuzzer to keep the input out of its corpus, which holds lines to
  // 12 arguments.
  if (size > 12) return -1;
  std::vector<std::string> args;
  for (std::size_t i = 0; i < size; ++i) args.push_back(kWords[data[i] % kWordCount]);
  folva::CommandLine line;
  std::string error;
  const bool ok = folva::parse_command_line(args, &line, &error);
  const Outcome expected = model(args);
  check(ok == expected.ok, ok ? "taken, the model refuses it" : "refused, the model takes it",
        shown(args) + (ok ? "" : ": " + error));
  if (ok) {
    check(line.mode == expected.mode, "another mode than the model's", shown(args));
    check(line.tree == expected.tree && line.roots == expected.roots, "other roots", shown(args));
    return 0;
  }
  check(!error.empty(), "refused without a sentence", shown(args));
  // Starting the program costs a thousand parses: one refused line in
  // eight, chosen by its bytes, is run.
  unsigned sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum += data[i];
  // The bytes 3 and 5 add up to 8, so that line is run if it is refused. The choice depends on the
  // input alone, so replaying a saved input makes the same choice.
  if (sum % 8 != 0) return 0;
  bool printed = false;
  const int status = run_program(args, &printed);
  check(status == 2, "a usage error without status 2", shown(args) + ": " + std::to_string(status));
  check(!printed, "a usage error printed on standard output", shown(args));
  const folva_fuzz::DirSnapshot after = folva_fuzz::snapshot(scene().scratch.work);
  check(after == scene().before, "a usage error touched a file",
        shown(args) + "\n" + folva_fuzz::describe(after));
  return 0;
}
