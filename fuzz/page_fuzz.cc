// Fuzzes the page mode in a scratch directory. The input is packed as the
// whole-run target's (see RunInput): an arbitrary INDEX, the bytes written as
// the data file of each of the first few entries' names, and bytes that pick
// the entries to show (none: every entry). The flags give an older
// INDEX.html beforehand (kOldText) or no data files (kNoData). Then these
// must hold:
// - status 0 exactly when INDEX is complete; then standard output is the
//   one line "INDEX.html: N entries, M plotted", N and M as a model of the
//   entries predicts, and the directory holds what it held and the page;
// - the page is well-formed XML of printable ASCII, never holds "<script",
//   has one section per entry, each under 40 KB, and one thumbnail and two
//   views (linear and square root) per plot;
// - every link resolves: "#x" to an id of the page, a table link to a file
//   in the directory;
// - the overview counts the entries shown and plotted as the model does,
//   and the failed and empty ones add up, each failed one linked;
// - status 1 comes with one "Error: " line about INDEX and leaves the
//   directory as it was;
// - nothing outside the scratch directory is touched.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/index_format.h"
#include "convert/abscissa.h"
#include "convert/convert_entry.h"
#include "convert/convert_scan.h"
#include "convert/line_format.h"
#include "convert/samples.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "tests/harness.h"
#include "tests/page_check.h"
#include "tests/xml_check.h"
#include "util/messages.h"
#include "view/page.h"

using folva_fuzz::check;
using folva_fuzz::DirSnapshot;

namespace {

// Data files are written for this many distinct names at most, and at most
// this many entries are picked, so that each input stays fast.
constexpr std::size_t kMostDataFiles = 8;
constexpr std::size_t kMostPicked = 16;

// The largest section an entry may take.
constexpr std::size_t kMostSectionBytes = 40000;

bool writable_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name != "INDEX" &&
         name != folva::kPageFileName && name.find('/') == std::string::npos;
}

// Lays out INDEX, the data files and an older page.
void lay_out(const folva_fuzz::RunInput& input, const folva_fuzz::IndexModel& index) {
  folva_test::write_file("INDEX", input.index);
  if ((input.flags & folva_fuzz::kOldText) != 0) {
    folva_test::write_file(folva::kPageFileName, "an older page");
  }
  if (!index.complete || (input.flags & folva_fuzz::kNoData) != 0) return;
  std::set<std::string> written;
  for (const std::string& record : index.records) {
    const std::string name = folva_fuzz::model_entry(record).name;
    if (written.size() == kMostDataFiles) break;
    if (writable_name(name) && written.insert(name).second) {
      folva_test::write_file(name, input.data);
    }
  }
}

// The entries to show: one for each picking byte, each once.
std::vector<int> picked(const std::string& bytes, long entries) {
  std::vector<int> numbers;
  if (entries < 1) return numbers;
  for (const char c : bytes) {
    const int number = 1 + static_cast<int>(static_cast<unsigned char>(c) % entries);
    if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
      numbers.push_back(number);
    }
    if (numbers.size() == kMostPicked) break;
  }
  return numbers;
}

// Whether the model draws the entry: a plain name of a regular file laid
// out here (INDEX among them) that holds a sample for every line of a range
// that is not empty. The line count is the conversion's own, which the
// whole-run target checks against the plain loop of additions.
bool drawn(const std::string& record, const DirSnapshot& files) {
  const folva_fuzz::EntryModel model = folva_fuzz::model_entry(record);
  if (model.name.find('/') != std::string::npos) return false;
  const auto data = files.find(model.name);
  if (data == files.end() || data->second == "<dir>") return false;
  folva::IndexRecord stored;
  std::copy(record.begin(), record.begin() + sizeof stored.bytes, stored.bytes);
  std::uint64_t lines = 0;
  if (!folva::count_lines(folva::decode_entry(stored), &lines)) return false;
  return lines > 0 && data->second.size() / 2 >= lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const folva_fuzz::Scratch scratch = folva_fuzz::make_scratch("page");
  static const DirSnapshot outside = folva_fuzz::snapshot(scratch.root);
  const folva_fuzz::RunInput input = folva_fuzz::unpack_run_input(bytes, size);
  const folva_fuzz::IndexModel index = folva_fuzz::model_index(input.index);

  const folva_fuzz::InDir in_dir(scratch.work);
  folva_fuzz::empty_dir(scratch.work);
  lay_out(input, index);
  const DirSnapshot before = folva_fuzz::snapshot(scratch.work);

  folva_fuzz::Capture out;
  folva_fuzz::Capture err;
  folva::Catalogue catalogue;
  const folva::Messages errors{err.stream, "\n"};
  std::vector<int> numbers;
  const folva::Failure read = folva::read_catalogue(&catalogue);
  if (!read.ok()) folva::print_failure(errors, read);
  int status = read.ok() ? 0 : 1;
  if (status == 0) {
    numbers = picked(input.typed, catalogue.entries);
    status = folva::write_page(catalogue, numbers, {folva::TableFormat::kClassic}, "fuzz", errors,
                               out.stream);
  }
  const std::string printed = out.finish();
  const std::string message = err.finish();
  const DirSnapshot after = folva_fuzz::snapshot(scratch.work);

  check(folva_fuzz::snapshot(scratch.root) == outside, "a file outside the directory changed",
        folva_fuzz::describe(folva_fuzz::snapshot(scratch.root)));
  check(status == (index.complete ? 0 : 1), "the status differs from the model",
        std::to_string(status) + "\n" + message);
  if (status != 0) {
    check(message.rfind("Error: ", 0) == 0 && message.find("'INDEX'") != std::string::npos &&
              folva_test::count_of(message, "\n") == 1 && message.back() == '\n',
          "a failure does not print one \"Error: \" line about INDEX", message);
    check(printed.empty(), "a failure printed on standard output", printed);
    check(after == before, "a failed run changed the directory",
          "before:\n" + folva_fuzz::describe(before) + "after:\n" + folva_fuzz::describe(after));
    return 0;
  }

  std::size_t shown = 0;
  std::size_t plots = 0;
  for (long k = 1; k <= index.entries; ++k) {
    const bool is_shown =
        numbers.empty() || std::find(numbers.begin(), numbers.end(), k) != numbers.end();
    if (!is_shown) continue;
    ++shown;
    if (drawn(index.records[static_cast<std::size_t>(k - 1)], before)) ++plots;
  }
  const std::string expected_line = std::string(folva::kPageFileName) + ": " +
                                    std::to_string(shown) + " entries, " + std::to_string(plots) +
                                    " plotted" + folva::kLineEnd;
  check(printed == expected_line, "the summary line differs",
        "expected " + expected_line + "got " + printed);
  check(message.empty(), "a page that was written printed a message", message);

  const auto page = after.find(folva::kPageFileName);
  check(page != after.end(), "no page was written", folva_fuzz::describe(after));
  const std::string& html = page->second;
  std::string why;
  check(folva_test::well_formed_xml(html, &why), "the page is not well-formed", why);
  std::string lower = html;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  check(lower.find("<script") == std::string::npos, "the page holds \"<script\"");
  check(folva_test::count_of(html, "<section") == shown, "not one section per entry");
  const folva_test::PageFacts facts = folva_test::read_page_facts(html);
  check(facts.thumbnails == plots && facts.linear_views == plots && facts.root_views == plots,
        "not one thumbnail and two views per plot");
  for (std::size_t at = html.find("<section"); at != std::string::npos;
       at = html.find("<section", at + 1)) {
    const std::size_t end = html.find("</section>", at);
    check(end != std::string::npos && end - at < kMostSectionBytes, "a section is too large",
          std::to_string(end - at));
  }
  std::set<std::string> files;
  for (const auto& file : after) files.insert(file.first);
  const std::string unresolved = folva_test::unresolved_links(facts, files);
  check(unresolved.empty(), "a link does not resolve", unresolved);
  // The failed entries are those the counts line lists; the rest of those
  // not plotted have no lines.
  const std::size_t failed = folva_test::count_of(html, "<a class=\"failed\"");
  check(plots + failed <= shown, "more entries failed than were shown", facts.summary);
  std::string counts = folva_test::expected_counts(shown, index.entries, plots, failed);
  const std::size_t empty = shown - plots - failed;
  std::string tail = facts.summary.substr(std::min(counts.size(), facts.summary.size()));
  check(facts.summary.rfind(counts, 0) == 0, "the overview's counts differ",
        "expected " + counts + "\ngot " + facts.summary);
  check(empty == 0 ? tail.find("with no lines") == std::string::npos
                   : tail.find("; " + std::to_string(empty) + " with no lines to draw.") !=
                         std::string::npos,
        "the overview's count of entries without lines differs", facts.summary);
  DirSnapshot with_page = before;
  with_page[folva::kPageFileName] = html;
  check(after == with_page, "the page mode changed more than the page",
        "before:\n" + folva_fuzz::describe(before) + "after:\n" + folva_fuzz::describe(after));
  return 0;
}
