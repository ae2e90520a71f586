#include "app/modes/dialogue.h"

#include "app/exit_pause.h"
#include "app/number_input.h"
#include "convert/convert_entry.h"
#include "run/places.h"

namespace folva {
namespace {

constexpr int kEntriesPerLine = 5;

}  // namespace

void print_listing(std::FILE* out, long entries, const std::vector<std::string>& names) {
  const Messages dialogue{out, kDialogueLineEnd};
  print_sentence(dialogue, Sentence::kBanner);
  print_line(dialogue, "");
  print_sentence(dialogue, Sentence::kTotalEntries, {std::to_string(entries)});
  // A name is shown up to a NUL, as "%s" shows it.
  std::string line;
  int on_line = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (on_line == kEntriesPerLine) {
      print_line(dialogue, line);
      line.clear();
      on_line = 0;
    }
    line += sentence_text(Sentence::kListedEntry,
                          {std::to_string(i + 1), std::string(names[i].c_str())});
    ++on_line;
  }
  print_line(dialogue, line);
}

int select_entry(std::FILE* in, std::FILE* out, Catalogue* catalogue, int* number) {
  Messages messages{out, kDialogueLineEnd};
  messages.raw_names = true;
  const Failure read = read_catalogue(catalogue);
  if (!read.ok()) {
    print_failure(messages, read);
    return 1;
  }
  std::vector<std::string> names;
  names.reserve(catalogue->records.size());
  for (const IndexRecord& record : catalogue->records) names.push_back(listing_name(record));

  const long entries = catalogue->entries;
  print_listing(out, entries, names);
  if (entries < 1) {
    print_failure(messages, make_failure(FailureKind::kNoEntries, kIndexFileName));
    return 1;
  }

  long long chosen = 0;
  while (chosen < 1 || chosen > entries) {
    std::fputs(sentence_text(Sentence::kPrompt, {std::to_string(entries)}).c_str(), out);
    std::fflush(out);
    const NumberRead result = read_number(in, &chosen);
    if (result == NumberRead::kEnd) {
      // The prompt has no line break; end its line so the message starts one.
      print_line(messages, "");
      print_failure(messages, make_failure(FailureKind::kInputEnded, kIndexFileName));
      return 1;
    }
    if (result == NumberRead::kNotNumber) skip_non_number(in);
  }
  *number = static_cast<int>(chosen);
  return 0;
}

int run_dialogue(std::FILE* in, std::FILE* out, const CataloguePlace& place) {
  Catalogue catalogue;
  catalogue.place = place;
  int number = 0;
  if (select_entry(in, out, &catalogue, &number) != 0) return 1;
  // The output directory of -o is made once an entry is chosen, so that a
  // run that converts nothing leaves nothing behind.
  if (!make_output_directory({out, kDialogueLineEnd}, &catalogue.place)) return 1;
  Messages messages{out, kDialogueLineEnd};
  messages.raw_names = true;
  std::uint64_t lines = 0;
  const Failure converted = convert_entry(catalogue, number, TableChoice{}, &messages, &lines);
  if (!converted.ok()) {
    print_failure(messages, converted);
    return 1;
  }
  print_sentence(messages, Sentence::kFinished);
  return 0;
}

int run_dialogue_mode(const CommandLine&, const CataloguePlace& place) {
  int status = run_dialogue(stdin, stdout, place);
  // A console log that could not be written (a full disk, a closed pipe)
  // must not end as a success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = 1;
  return exit_pause(status);
}

}  // namespace folva
