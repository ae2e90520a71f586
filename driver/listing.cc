/*
 * Turns catalogue entries into a table of fixed columns and prints it. Every value becomes text
 * first, because a column's width depends on its longest cell; only then are the lines put
 * together, header first, by padding the cells to those widths. list_entries feeds this from the
 * catalogue and writes the finished text to standard output in one call; when the catalogue cannot
 * be read it returns that status before any row is built.
 */
#include "driver/listing.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "catalogue/catalogue.h"
#include "driver/entry_check.h"
#include "platform/platform.h"

namespace folva {
namespace {

constexpr std::uint32_t kThousandthsPerUnit = 1000;
constexpr const char kSeparator[] = "  ";

// The usual widths of the columns, those of the header's words padded to
// the values a typical catalogue holds.
constexpr std::size_t kNumberWidth = 4;
constexpr std::size_t kNameWidth = 8;
// The largest 32-bit count, 4294967295 thousandths, is shown as "4294967.295", 11 characters, so
// no start or end can widen its column.
constexpr std::size_t kBoundWidth = 11;  // start and end
constexpr std::size_t kStepWidth = 9;
constexpr std::size_t kLinesWidth = 9;

enum class Align { kLeft, kRight };

void append_cell(std::string* line, const std::string& value, std::size_t width, Align align) {
  // The comparison comes before the subtraction because both sizes are unsigned: a value of 10
  // characters in a width of 8 would wrap to a huge pad instead of none.
  const std::size_t pad = width > value.size() ? width - value.size() : 0;
  if (align == Align::kRight) line->append(pad, ' ');
  *line += value;
  if (align == Align::kLeft) line->append(pad, ' ');
}

}  // namespace

std::string thousandths_text(std::uint32_t thousandths) {
  // The remainder is at most 999, so it has one to three digits and 3 - size never drops below 0.
  // A count of 5 leaves "5", which needs two zeros in front or it would read as 0.5.
  const std::string fraction = std::to_string(thousandths % kThousandthsPerUnit);
  return std::to_string(thousandths / kThousandthsPerUnit) + "." +
         std::string(3 - fraction.size(), '0') + fraction;
}

std::string printable_name(const std::string& name) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : name) {
    // Plain char may be signed, and a byte such as 0xe9 would then be negative and index kHex out
    // of bounds. As an unsigned value it splits into 14 and 9, shown as \xe9.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7e || c == '\\') {
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string listing_text(const std::vector<ListingRow>& rows, const char* eol) {
  struct Cells {
    std::string number, name, start, end, step, lines, state;
  };
  const Cells header{"No", "Name", "Start", "End", "Step", "Lines", "Data"};
  std::vector<Cells> body;
  body.reserve(rows.size());
  for (const ListingRow& row : rows) {
    body.push_back({std::to_string(row.number), printable_name(row.name),
                    thousandths_text(row.start_thousandths), thousandths_text(row.end_thousandths),
                    thousandths_text(row.step_thousandths), std::to_string(row.lines), row.state});
  }
  // The header's own words are not measured below, so each usual width must stay at least as long
  // as its word. Names are measured after escaping, when one byte is one printed character.
  std::size_t number_width = kNumberWidth;
  std::size_t name_width = kNameWidth;
  std::size_t start_width = kBoundWidth;
  std::size_t end_width = kBoundWidth;
  std::size_t step_width = kStepWidth;
  std::size_t lines_width = kLinesWidth;
  for (const Cells& cells : body) {
    number_width = std::max(number_width, cells.number.size());
    name_width = std::max(name_width, cells.name.size());
    start_width = std::max(start_width, cells.start.size());
    end_width = std::max(end_width, cells.end.size());
    step_width = std::max(step_width, cells.step.size());
    lines_width = std::max(lines_width, cells.lines.size());
  }
  std::string text;
  auto append_line = [&](const Cells& cells) {
    append_cell(&text, cells.number, number_width, Align::kRight);
    text += kSeparator;
    append_cell(&text, cells.name, name_width, Align::kLeft);
    text += kSeparator;
    append_cell(&text, cells.start, start_width, Align::kRight);
    text += kSeparator;
    append_cell(&text, cells.end, end_width, Align::kRight);
    text += kSeparator;
    append_cell(&text, cells.step, step_width, Align::kRight);
    text += kSeparator;
    append_cell(&text, cells.lines, lines_width, Align::kRight);
    text += kSeparator;
    // The last column is not padded, so no line ends in spaces.
    text += cells.state;
    text += eol;
  };
  append_line(header);
  for (const Cells& cells : body) append_line(cells);
  return text;
}

int list_entries(const std::vector<EntryRange>& ranges) {
  Catalogue catalogue;
  std::vector<int> numbers;
  const int status = read_named_entries(ranges, false, &catalogue, &numbers);
  if (status != 0) return status;
  std::vector<ListingRow> rows;
  rows.reserve(numbers.size());
  for (const int number : numbers) {
    // Entry numbers start at 1, the records at index 0.
    const EntryInfo info = inspect_entry(catalogue.records[static_cast<std::size_t>(number - 1)]);
    rows.push_back({number, info.entry.name, info.entry.start_thousandths,
                    info.entry.end_thousandths, info.entry.step_thousandths, info.lines,
                    data_state_word(info.state)});
  }
  const std::string text = listing_text(rows, kLineEnd);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace folva
