/*
 * Builds the texts that --help, --version and a mistaken command line put on a stream the caller
 * chooses. The help is assembled from two sources: fixed arrays of lines held here, and the help
 * string each row of mode_rows() carries, so a mode's own help is changed in its row and not here.
 * The usage error and the first line of the version text go through print_sentence instead. No
 * line stored here holds its own ending; the caller's `eol` is added as each is written, which
 * lets one text serve streams with different line endings. The functions keep no state between
 * calls.
 */
#include "app/usage.h"

#include <string>

#include "app/modes.h"
#include "util/messages.h"

// The bug address comes from the build (cmake/Packaging.cmake); a build
// without it names none.
#ifndef FOLVA_BUG_ADDRESS
#define FOLVA_BUG_ADDRESS "the address in the manual page"
#endif

namespace folva {

// Both sentences go through one Messages value, so the error and the hint after it share the
// stream and the line ending.
void print_usage_error(std::FILE* out, const std::string& error, const char* eol) {
  const Messages messages{out, eol};
  print_sentence(messages, Sentence::kUsageError, {error});
  print_sentence(messages, Sentence::kTryHelp);
}

namespace {

// `count` must be the array's true length, as no null entry marks the end. Each line is passed as
// an argument and not as the format, so a percent sign in a text would print as it stands.
void print_lines(std::FILE* out, const char* const* lines, std::size_t count, const char* eol) {
  for (std::size_t i = 0; i < count; ++i) std::fprintf(out, "%s%s", lines[i], eol);
}

// A mode's help, its lines parted by '\n'.
void print_mode_help(std::FILE* out, const ModeRow& row, const char* eol) {
  const std::string help = row.help;
  std::size_t begin = 0;
  for (;;) {
    // For the last piece `end` is npos, and `end - begin` is then a huge count that substr cuts
    // down to what is left. With "a\nb", the first pass finds 1 and prints "a", the second starts
    // at 2, finds nothing and prints "b".
    const std::size_t end = help.find('\n', begin);
    std::fprintf(out, "%s%s", help.substr(begin, end - begin).c_str(), eol);
    // Tested only after printing, so the last line needs no '\n' behind it. A help string that
    // does end in '\n' gives one more, empty line, and an empty string gives a single empty line.
    if (end == std::string::npos) return;
    begin = end + 1;
  }
}

}  // namespace

// The order of the calls below is the order of the text. Lengths are taken with sizeof, so a line
// can be added to an array without touching a count, as long as it stays an array and not a
// pointer.
void print_usage(std::FILE* out, const char* eol) {
  static const char* const kHead[] = {
      "Usage: folva [OPTION]... [ENTRY]...",
      "  or:  folva [OPTION]... --tree ROOT...",
      "Convert the scans that the catalogue INDEX lists into text tables NAME.txt.",
      "Without arguments, show the catalogue, ask for an entry and convert it.",
      "",
  };
  // The options that are no mode's.
  static const char* const kSettings[] = {
      "  -f, --format=FORMAT[,FORMAT...]",
      "                         write each of these tables (without it, classic);",
      "                         a line of each, \\t standing for a TAB:",
      "                         classic  NAME.txt  \" 20.00\\t    74\" and CR LF",
      "                         xy       NAME.xy   \"20.000\\t74\" after \"# key: value\"",
      "                                            lines",
      "                         xye      NAME.xye  \"20.000\\t74\\t8.625\" after the same",
      "                         csv      NAME.csv  \"20.000,74\" after the row",
      "                                            \"abscissa,intensity\"",
      "                         gsas     NAME.fxye \"2000.0 74 8.625\" (centidegrees)",
      "                                            after GSAS's BANK line, CR LF",
      "                         cif      NAME.cif  \"74\" in a powder CIF block's loop",
      "                         In all but the classic the abscissa is",
      "                         start + k*step exactly; sigma = s/16 =",
      "                         sqrt(intensity), but 1 at a count of 0 (an",
      "                         infinite weight, on which fits fail); lines end",
      "                         with LF (gsas: CR LF).",
      "      --no-header        leave the header out of xy and xye",
      "      --wavelength=A[,A2[,RATIO]]",
      "                         the wavelength in angstroms, for the xy and xye",
      "                         headers, the CIF, a NAME.instprm of GSAS-II's",
      "                         beside each NAME.fxye and the NeXus file",
      "  -r, --tree             convert every catalogue in the directories under",
      "                           each ROOT (with --list or --html: list or page each)",
      "      --shard=K/N        with --tree, only the catalogues of shard K of N",
      "  -C, --directory=DIR    work in DIR, as if started there",
      "  -o, --output-dir=DIR   write the tables and pages under DIR, made if missing",
      "      --name=TEMPLATE    name each table TEMPLATE and its extension, {name}",
      "                           the data name and {entry} the entry's number",
      "  -q, --quiet            leave out the line of each finished table",
      "      --sync             flush each file to the disk before it takes its name",
      "  -u, --update           write only the tables (the page) missing or older",
      "                           than INDEX or their data files",
      "      --report=FILE      also tell each table written, up to date or failed",
      "                           as JSON Lines in FILE ('-': standard output)",
  };
  // FOLVA_BUG_ADDRESS has to be a string literal, because the last line joins it to its words at
  // compile time.
  static const char* const kTail[] = {
      "",
      "With --sync each file written is flushed to the disk before it replaces",
      "the older one, so that a power loss leaves the one or the other.",
      "",
      "An ENTRY is an entry number N or a range N-M of them, counted from 1;",
      "'--' ends the options. Long options may be abbreviated to any unique",
      "prefix. Tables are written beside the data files unless -o is given.",
      "--html writes one page, INDEX.html, for the entries it is given: a page",
      "of a few entries replaces the whole catalogue's page. Each entry is the",
      "section INDEX.html#entry-N of the page; with --format the page links",
      "the entries' tables of those formats (NAME.txt without it).",
      "",
      "Exit status: 0 when everything asked for was done, 1 when an entry,",
      "INDEX or a catalogue failed, 2 for a mistake on the command line.",
      "",
      "Full documentation: man folva",
      // One line, its words and the address joined (clang asks for the
      // parentheses to see that no comma is missing).
      ("Report bugs to: " FOLVA_BUG_ADDRESS),
  };
  print_lines(out, kHead, sizeof kHead / sizeof kHead[0], eol);
  // The modes that work on a catalogue, the settings, then the others.
  for (const ModeRow& row : mode_rows()) {
    // A row whose help is null appears in neither loop. The two loops test in_catalogue in
    // opposite ways, so a row with help is printed exactly once, and rows keep their mode_rows()
    // order within each group.
    if (row.help != nullptr && row.in_catalogue) print_mode_help(out, row, eol);
  }
  // The sample rows in this block describe one point and should change together: a stored s of 138
  // gives 138/16 = 8.625 for sigma, and 8.625 squared is 74.39, shown as 74.
  print_lines(out, kSettings, sizeof kSettings / sizeof kSettings[0], eol);
  for (const ModeRow& row : mode_rows()) {
    if (row.help != nullptr && !row.in_catalogue) print_mode_help(out, row, eol);
  }
  print_lines(out, kTail, sizeof kTail / sizeof kTail[0], eol);
}

void print_version(std::FILE* out, const char* version, const char* eol) {
  static const char* const kLines[] = {
      "Copyright (C) 2026 the folva authors.",
      "Licence: MIT (the file LICENSE of the sources).",
      "This is free software: you are free to change and redistribute it.",
      "There is NO WARRANTY, to the extent permitted by law.",
  };
  print_sentence({out, eol}, Sentence::kVersion, {version});
  print_lines(out, kLines, sizeof kLines / sizeof kLines[0], eol);
}

}  // namespace folva
