/*
 * Runs the dialogue over two streams: run has select_entry read the catalogue, list the names and
 * ask for an entry, then passes the chosen number with the same catalogue to convert_entry.
 * Messages share the stream of the listing, and a failure in either step ends the run with 1.
 */
#include "app/dialogue.h"

#include "app/number_input.h"
#include "convert/convert_entry.h"

namespace folva {
namespace {

constexpr int kEntriesPerLine = 5;
constexpr char kDialogueLineEnd[] = "\r\n";

}  // namespace

void print_listing(std::FILE* out, long entries, const std::vector<std::string>& names) {
  std::fprintf(out, "*** FOLVA.EXE ***\r\n\r\n Total Number of Identified Data : %2ld\r\n",
               entries);
  int on_line = 0;
  // The break comes before a name, not after the fifth, so a full last line gets no blank line
  // behind it: 7 names print as 5 and 2, 10 as 5 and 5.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (on_line == kEntriesPerLine) {
      std::fputs("\r\n", out);
      on_line = 0;
    }
    std::fprintf(out, " [%2zu] %8s", i + 1, names[i].c_str());
    ++on_line;
  }
  std::fputs("\r\n", out);
}

int select_entry(std::FILE* in, std::FILE* out, Catalogue* catalogue, int* number) {
  if (read_catalogue({out, kDialogueLineEnd}, catalogue) != 0) return 1;
  std::vector<std::string> names;
  names.reserve(catalogue->records.size());
  for (const IndexRecord& record : catalogue->records) names.push_back(listing_name(record));

  const long entries = catalogue->entries;
  print_listing(out, entries, names);
  // Zero and negative totals both stop here, since no number could satisfy the loop below.
  if (entries < 1) {
    std::fprintf(out, "Error: The file '%s' lists no entries\r\n", kIndexFileName);
    return 1;
  }

  long long chosen = 0;
  while (chosen < 1 || chosen > entries) {
    std::fprintf(out, " Select No. of Data ( 1 - %2ld) : ", entries);
    // The prompt ends without a line break, so a buffered stream could hold it back during the
    // wait.
    std::fflush(out);
    const NumberRead result = read_number(in, &chosen);
    if (result == NumberRead::kEnd) {
      // The prompt has no line break; end its line so the message starts one.
      std::fprintf(out, "\r\nError: The input ended before an entry of '%s' was chosen\r\n",
                   kIndexFileName);
      return 1;
    }
    // A number out of range only brings the prompt again.
    if (result == NumberRead::kNotNumber) skip_non_number(in);
  }
  *number = static_cast<int>(chosen);
  return 0;
}

int run(std::FILE* in, std::FILE* out) {
  Catalogue catalogue;
  int number = 0;
  if (select_entry(in, out, &catalogue, &number) != 0) return 1;
  std::uint64_t lines = 0;
  if (convert_entry(catalogue, number, TableChoice{}, {out, "\r\n"}, out, &lines) != 0) return 1;
  std::fputs("... Finished.\r\n", out);
  return 0;
}
}  // namespace folva
