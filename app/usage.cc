#include "app/usage.h"

#include "util/messages.h"

namespace folva {

void print_usage_error(std::FILE* out, const std::string& error, const char* eol) {
  const Messages messages{out, eol};
  print_sentence(messages, Sentence::kUsageError, {error});
  print_sentence(messages, Sentence::kTryHelp);
}

void print_usage(std::FILE* out, const char* eol) {
  static const char* const kLines[] = {
      "Usage: folva                    list the catalogue INDEX, ask for an entry, convert it",
      "       folva ENTRY...           convert the given entries",
      "       folva --all | -a         convert every entry",
      "       folva --list | -l [ENTRY...]",
      "                                list the catalogue, or the given entries",
      "       folva --html [ENTRY...]  write the catalogue as the page INDEX.html",
      "       folva --help | -h        show this text",
      "       folva --version | -V     show the version",
      "",
      "With --sync each file written is flushed to the disk before it replaces",
      "the older one, so that a power loss leaves the one or the other.",
      "",
      "An ENTRY is an entry number N or a range N-M of them, counted from 1;",
      "'--' ends the options. Each entry NAME is written to the table NAME.txt",
      "in the working directory, which holds INDEX and the data files.",
      "--html writes one page, INDEX.html, for the entries it is given: a page",
      "of a few entries replaces the whole catalogue's page. Each entry is the",
      "section INDEX.html#entry-N of the page; with --format the page links",
      "the entries' tables of those formats (NAME.txt without it).",
      "",
      "With ENTRY... or --all:",
      "  --format | -f FORMAT[,FORMAT...]",
      "                   write each of these tables (without it, classic):",
      "                   classic  NAME.txt  the dialogue's table: two decimals, CR LF",
      "                   xy       NAME.xy   \"# key: value\" header lines, then",
      "                                      abscissa TAB intensity",
      "                   xye      NAME.xye  the same and a third column, sigma",
      "                   csv      NAME.csv  the row \"abscissa,intensity\", then",
      "                                      abscissa,intensity",
      "                   In xy, xye and csv the abscissa is start + k*step exactly,",
      "                   with three decimals; sigma = s/16 = sqrt(intensity);",
      "                   every line ends with LF.",
      "  --no-header      leave the header out of xy and xye",
      "",
      "Exit status: 0 when everything asked for was done, 1 when an entry or",
      "INDEX failed, 2 for a mistake on the command line.",
  };
  for (const char* text : kLines) std::fprintf(out, "%s%s", text, eol);
}

}  // namespace folva
