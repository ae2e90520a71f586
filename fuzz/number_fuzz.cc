// Fuzzes the reading of the entry number: arbitrary bytes are what the user
// types, answered against catalogues of no entries (record counts 0 and 1)
// and of 1, 7 and 200 entries. The output must be the listing, the prompt as
// often as a model of "%d" reading says, and then either nothing (a number
// in range was chosen) or one error line; the end of the input always ends
// the dialogue.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/modes/dialogue.h"
#include "catalogue/catalogue.h"
#include "fuzz/fuzz_support.h"
#include "tests/harness.h"

using folva_fuzz::check;

namespace {

struct Catalogue {
  std::string dir;
  folva_fuzz::IndexModel index;
  std::string listing;
};

std::vector<Catalogue> make_catalogues(const folva_fuzz::Scratch& scratch) {
  std::vector<Catalogue> catalogues;
  for (const unsigned count : {0u, 1u, 2u, 8u, 201u}) {
    std::vector<folva_test::StoredEntry> entries;
    for (unsigned k = 1; k < count; ++k)
      entries.push_back({"E" + std::to_string(k), 1000, 2000, 10});
    const std::string bytes = folva_test::index_bytes(count, entries);
    Catalogue catalogue;
    catalogue.dir = scratch.work + "/c" + std::to_string(count);
    std::filesystem::create_directory(catalogue.dir);
    folva_test::write_file(catalogue.dir + "/INDEX", bytes);
    catalogue.index = folva_fuzz::model_index(bytes);
    catalogue.listing = folva_fuzz::expected_listing(catalogue.index);
    catalogues.push_back(catalogue);
  }
  return catalogues;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const folva_fuzz::Scratch scratch = folva_fuzz::make_scratch("number");
  static const std::vector<Catalogue> catalogues = make_catalogues(scratch);
  const std::string typed(reinterpret_cast<const char*>(data), size);

  for (const Catalogue& catalogue : catalogues) {
    const folva_fuzz::InDir in_dir(catalogue.dir);
    const auto [status, number, text] = folva_fuzz::run_select_entry(typed);
    const long entries = catalogue.index.entries;

    if (entries < 1) {
      check(status == 1, "an empty catalogue chose an entry", text);
      check(text.rfind(catalogue.listing + "Error: ", 0) == 0 &&
                text.find("'INDEX'") != std::string::npos &&
                text.find("\r\n", catalogue.listing.size()) == text.size() - 2,
            "an empty catalogue does not end with one error line", text);
      continue;
    }
    const folva_fuzz::DialogueModel model = folva_fuzz::model_dialogue(typed, entries);
    std::string expected = catalogue.listing;
    for (int i = 0; i < model.prompts; ++i) expected += folva_fuzz::expected_prompt(entries);
    check(
        status == model.status, "the dialogue's status differs from the model",
        "entries " + std::to_string(entries) + ", status " + std::to_string(status) + "\n" + text);
    if (status == 0) {
      check(number >= 1 && number <= entries, "the chosen number is out of range",
            std::to_string(number));
      check(number == model.chosen, "the chosen number differs from the model",
            std::to_string(number) + " / " + std::to_string(model.chosen));
      check(text == expected, "the prompts differ from the model",
            "expected:\n" + expected + "\ngot:\n" + text);
    } else {
      // The prompt has no line break: the message starts a line of its own.
      check(text.rfind(expected + "\r\nError: ", 0) == 0 &&
                text.find("'INDEX'", expected.size()) != std::string::npos &&
                text.find("\r\n", expected.size() + 2) == text.size() - 2,
            "the end of the input does not give the prompts and one error line",
            "expected:\n" + expected + "\ngot:\n" + text);
    }
  }
  return 0;
}
