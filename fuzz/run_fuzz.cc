// Fuzzes the whole run in a scratch directory: an arbitrary INDEX, data file
// and typed input (see RunInput) are laid out, folva::run is called with
// in-memory streams, and then these must hold:
// - the status is 0 or 1, and it is what a model of the run predicts;
// - status 0 comes with "... Finished." and a text file equal, byte for
//   byte, to one recomputed here with snprintf and the accumulated x;
// - status 1 comes with one message beginning "Error: " that ends the
//   output, right after the prompt or a line break, and leaves the
//   directory exactly as it was (every failure the model can give is known
//   before the text file is created);
// - nothing outside the scratch directory is touched.
// Ranges are capped at kMaxLines by rewriting the entry's end, so that each
// run stays fast.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/modes/dialogue.h"
#include "convert/abscissa.h"
#include "convert/convert_entry.h"
#include "convert/convert_scan.h"
#include "convert/line_format.h"
#include "convert/samples.h"
#include "fuzz/fuzz_support.h"
#include "tests/harness.h"

using folva_fuzz::check;
using folva_fuzz::DirSnapshot;

namespace {

constexpr std::uint64_t kMaxLines = 4096;

// Rewrites the end of every entry record whose range holds more than about
// kMaxLines values.
void cap_ranges(std::string* index) {
  for (std::size_t at = 128; at + 128 <= index->size(); at += 128) {
    const std::string record = index->substr(at, 128);
    const std::uint64_t start = folva_fuzz::word_pair_at(record, 18);
    const std::uint64_t end = folva_fuzz::word_pair_at(record, 22);
    const std::uint64_t step = folva_fuzz::word_pair_at(record, 30);
    if (step == 0 || end <= start || (end - start) / step <= kMaxLines) continue;
    const std::uint64_t capped = start + kMaxLines * step;
    index->replace(at + 22, 4,
                   folva_test::word_pair_bytes(
                       static_cast<std::uint32_t>(capped < 0xffffffffu ? capped : 0xffffffffu)));
  }
}

// The text file recomputed from the entry and the data file's bytes.
std::string expected_text(const folva_fuzz::EntryModel& entry, const std::string& data,
                          std::uint64_t lines) {
  std::string text;
  double x = entry.start / 1000.0;
  const double step = entry.step / 1000.0;
  for (std::uint64_t j = 0; j < lines; ++j) {
    const unsigned s = static_cast<unsigned char>(data[2 * j]) +
                       256u * static_cast<unsigned char>(data[2 * j + 1]);
    const double y = static_cast<double>(s) * static_cast<double>(s) * 0.00390625;
    char line[64];
    std::snprintf(line, sizeof line, "%6.2f\t%6.0f\r\n", x, y);
    text += line;
    x += step;
  }
  return text;
}

// What the run must do.
struct Expected {
  int status = 1;
  std::string out;          // the whole output, or its start when `error_about` is set
  std::string error_about;  // set: one error line naming this file follows `out`
  std::string text_name;
  std::string text;
};

Expected expect(const folva_fuzz::RunInput& input, const DirSnapshot& files) {
  Expected expected;
  const folva_fuzz::IndexModel index = folva_fuzz::model_index(input.index);
  if (!index.complete) {
    expected.error_about = "INDEX";
    return expected;
  }
  expected.out = folva_fuzz::expected_listing(index);
  if (index.entries < 1) {
    expected.error_about = "INDEX";
    return expected;
  }
  const folva_fuzz::DialogueModel dialogue = folva_fuzz::model_dialogue(input.typed, index.entries);
  for (int i = 0; i < dialogue.prompts; ++i)
    expected.out += folva_fuzz::expected_prompt(index.entries);
  if (dialogue.status != 0) {
    expected.out += "\r\n";
    expected.error_about = "INDEX";
    return expected;
  }
  const folva_fuzz::EntryModel entry =
      folva_fuzz::model_entry(index.records[static_cast<std::size_t>(dialogue.chosen - 1)]);
  expected.error_about = entry.name;
  if (entry.name.find('/') != std::string::npos) return expected;
  // A table never replaces one of the catalogue's own files: the data file
  // of any entry (a name ending in ".txt" is never INDEX). That is refused
  // before the data file is opened.
  const std::string text_name = entry.name + ".txt";
  bool listed = false;
  for (const std::string& record : index.records) {
    listed = listed || folva_fuzz::model_entry(record).name == text_name;
  }
  if (listed) {
    expected.error_about = text_name;
    return expected;
  }
  const auto data = files.find(entry.name);
  if (data == files.end() || data->second == "<dir>") {
    expected.out += "Error: Could not open the file '" + entry.name + "'\r\n";
    expected.error_about.clear();
    return expected;
  }
  const double limit = entry.end / 1000.0 - 0.00001;
  double x = entry.start / 1000.0;
  if (entry.step == 0 && x < limit) return expected;
  std::uint64_t lines = 0;
  for (; x < limit; x += entry.step / 1000.0) ++lines;
  if (data->second.size() / 2 < lines) return expected;
  expected.text_name = text_name;
  const auto old_text = files.find(expected.text_name);
  if (old_text != files.end() && old_text->second == "<dir>") {
    expected.out += "Error: Could not open the file '" + expected.text_name + "'\r\n";
    expected.error_about.clear();
    return expected;
  }
  expected.status = 0;
  expected.error_about.clear();
  expected.out += " Converting Data ...\r\n... Finished.\r\n";
  expected.text = expected_text(entry, data->second, lines);
  return expected;
}

// Lays out the directory: INDEX, and the data file and old text file named
// by the entry the dialogue will choose.
void lay_out(const folva_fuzz::RunInput& input) {
  folva_test::write_file("INDEX", input.index);
  const folva_fuzz::IndexModel index = folva_fuzz::model_index(input.index);
  if (!index.complete || index.entries < 1) return;
  const folva_fuzz::DialogueModel dialogue = folva_fuzz::model_dialogue(input.typed, index.entries);
  if (dialogue.status != 0) return;
  const std::string name =
      folva_fuzz::model_entry(index.records[static_cast<std::size_t>(dialogue.chosen - 1)]).name;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return;
  if (name != "INDEX") {
    if ((input.flags & folva_fuzz::kDataIsDir) != 0) {
      std::filesystem::create_directory(name);
    } else if ((input.flags & folva_fuzz::kNoData) == 0) {
      folva_test::write_file(name, input.data);
    }
  }
  if ((input.flags & folva_fuzz::kTextIsDir) != 0) {
    std::filesystem::create_directory(name + ".txt");
  } else if ((input.flags & folva_fuzz::kOldText) != 0) {
    folva_test::write_file(name + ".txt", "an older table\r\n");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const folva_fuzz::Scratch scratch = folva_fuzz::make_scratch("run");
  static const DirSnapshot outside = folva_fuzz::snapshot(scratch.root);
  folva_fuzz::RunInput input = folva_fuzz::unpack_run_input(bytes, size);
  cap_ranges(&input.index);

  const folva_fuzz::InDir in_dir(scratch.work);
  folva_fuzz::empty_dir(scratch.work);
  lay_out(input);
  const DirSnapshot before = folva_fuzz::snapshot(scratch.work);
  const Expected expected = expect(input, before);

  std::FILE* in = folva_fuzz::input_stream(input.typed);
  folva_fuzz::Capture out;
  const int status = folva::run_dialogue(in, out.stream, folva::CataloguePlace());
  std::fclose(in);
  const std::string text = out.finish();
  const DirSnapshot after = folva_fuzz::snapshot(scratch.work);

  check(status == 0 || status == 1, "the status is neither 0 nor 1", std::to_string(status));
  check(folva_fuzz::snapshot(scratch.root) == outside, "a file outside the directory changed",
        folva_fuzz::describe(folva_fuzz::snapshot(scratch.root)));
  check(status == expected.status, "the status differs from the model",
        "expected " + std::to_string(expected.status) + ", got " + std::to_string(status) + "\n" +
            text);
  if (status == 0) {
    check(text == expected.out, "the output of a completed run differs",
          "expected:\n" + expected.out + "\ngot:\n" + text);
    DirSnapshot with_text = before;
    with_text[expected.text_name] = expected.text;
    if (after != with_text) {
      const auto made = after.find(expected.text_name);
      folva_fuzz::fail("the text file differs from the recomputed one",
                       "expected:\n" + expected.text.substr(0, 2000) + "\ngot:\n" +
                           (made == after.end() ? "(none)" : made->second.substr(0, 2000)) +
                           "\nfiles:\n" + folva_fuzz::describe(after));
    }
    return 0;
  }
  // The message starts where the expected output ends: after the prompt,
  // which has no line break of its own, or after a line break. It runs to
  // the end of the output and ends with the only line break that is not
  // part of the file name it shows (names are shown as stored, so a name's
  // own bytes may hold CR LF, quotes or "Error: ").
  if (expected.error_about.empty()) {
    check(text == expected.out, "the output of a failed run differs",
          "expected:\n" + expected.out + "\ngot:\n" + text);
  } else {
    check(text.rfind(expected.out, 0) == 0, "the output before a failure's message differs",
          "expected:\n" + expected.out + "\ngot:\n" + text);
    std::string message = text.substr(expected.out.size());
    const std::string quoted_name = "'" + expected.error_about + "'";
    const std::size_t name_at = message.find(quoted_name);
    check(message.rfind("Error: ", 0) == 0 && name_at != std::string::npos,
          "a failure's message does not begin with \"Error: \" and name its file",
          "expected " + expected.error_about + " after:\n" + expected.out + "\ngot:\n" + text);
    message.erase(name_at, quoted_name.size());
    check(message.find("\r\n") == message.size() - 2,
          "a failure does not end with one \"Error: \" message", text);
  }
  check(after == before, "a failed run changed the directory",
        "before:\n" + folva_fuzz::describe(before) + "after:\n" + folva_fuzz::describe(after));
  return 0;
}
