// Fuzzes the decoding and the listing of INDEX: arbitrary bytes are the
// catalogue, the dialogue chooses its last and then its first entry, and the
// listing, the chosen number and the decoded entry are compared with a model
// of the format. A short file must give one error line naming 'INDEX' and
// nothing listed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/modes/dialogue.h"
#include "catalogue/catalogue.h"
#include "catalogue/index_format.h"
#include "fuzz/fuzz_support.h"
#include "tests/harness.h"
#include "util/messages.h"

using folva_fuzz::check;

namespace {

// `text` from `from` on is one line, beginning "Error: " and naming `file`.
void check_error_line(const std::string& text, std::size_t from, const std::string& file) {
  const std::string line = text.substr(from < text.size() ? from : text.size());
  check(line.rfind("Error: ", 0) == 0, "the failure is not one \"Error: \" line", text);
  check(line.find("\r\n") == line.size() - 2, "the error message is not one CR LF line", text);
  check(line.find("'" + file + "'") != std::string::npos,
        "the error message does not name the file", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const folva_fuzz::Scratch scratch = folva_fuzz::make_scratch("index");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const folva_fuzz::InDir in_dir(scratch.work);
  folva_fuzz::empty_dir(scratch.work);
  folva_test::write_file("INDEX", bytes);

  const folva_fuzz::IndexModel index = folva_fuzz::model_index(bytes);
  for (const long choice : {index.entries, 1L}) {
    const auto [status, number, text] = folva_fuzz::run_select_entry(std::to_string(choice) + "\n");

    if (!index.complete) {
      check(status == 1, "a short INDEX was accepted", text);
      check_error_line(text, 0, "INDEX");
      break;
    }
    const std::string listing = folva_fuzz::expected_listing(index);
    check(text.compare(0, listing.size(), listing) == 0, "the listing differs",
          "expected:\n" + listing + "\ngot:\n" + text);
    if (index.entries < 1) {
      check(status == 1, "an empty catalogue was accepted", text);
      check_error_line(text, listing.size(), "INDEX");
      break;
    }
    check(status == 0 && number == choice, "the dialogue did not take the typed number", text);
    check(text == listing + folva_fuzz::expected_prompt(index.entries), "the prompt differs", text);

    folva::Catalogue catalogue;
    folva_fuzz::Capture entry_out;
    const folva::Failure read = folva::read_catalogue(&catalogue);
    if (!read.ok()) folva::print_failure({entry_out.stream, "\r\n"}, read);
    const int entry_status = read.ok() ? 0 : 1;
    const std::string printed = entry_out.finish();
    check(entry_status == 0 && printed.empty(), "reading the catalogue again failed", printed);
    const folva::IndexEntry entry = folva::catalogue_entry(catalogue, number);
    const folva_fuzz::EntryModel model =
        folva_fuzz::model_entry(index.records[static_cast<std::size_t>(choice - 1)]);
    check(entry.name == model.name, "the decoded name differs", entry.name + " / " + model.name);
    check(entry.start == model.start / 1000.0 && entry.end == model.end / 1000.0 &&
              entry.step == model.step / 1000.0,
          "a decoded word pair differs",
          std::to_string(entry.start) + " " + std::to_string(entry.end) + " " +
              std::to_string(entry.step));
  }
  const folva_fuzz::DirSnapshot after = folva_fuzz::snapshot(scratch.work);
  check(after == folva_fuzz::DirSnapshot{{"INDEX", bytes}}, "the directory changed",
        folva_fuzz::describe(after));
  return 0;
}
