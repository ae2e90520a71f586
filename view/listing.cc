#include "view/listing.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

#include "util/text.h"

namespace folva {
namespace {

constexpr const char kSeparator[] = "  ";

enum class Align { kLeft, kRight };

// The columns before the data state: the header's word, the usual width
// (the word padded to the values a typical catalogue holds) and the side
// the values line up on.
struct Column {
  const char* title;
  std::size_t width;
  Align align;
};
constexpr Column kColumns[] = {{"No", 4, Align::kRight},     {"Name", 8, Align::kLeft},
                               {"Start", 11, Align::kRight}, {"End", 11, Align::kRight},
                               {"Step", 9, Align::kRight},   {"Lines", 9, Align::kRight}};
constexpr std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];
constexpr const char kStateTitle[] = "Data";

void append_cell(std::string* line, const std::string& value, std::size_t width, Align align) {
  const std::size_t pad = width > value.size() ? width - value.size() : 0;
  if (align == Align::kRight) line->append(pad, ' ');
  *line += value;
  if (align == Align::kLeft) line->append(pad, ' ');
}

}  // namespace

std::string listing_text(const std::vector<ListingRow>& rows, const char* eol) {
  // A line's cells: one per column, then the data state.
  using Cells = std::array<std::string, kColumnCount + 1>;
  Cells header;
  for (std::size_t c = 0; c < kColumnCount; ++c) header[c] = kColumns[c].title;
  header[kColumnCount] = kStateTitle;
  std::vector<Cells> body;
  body.reserve(rows.size());
  for (const ListingRow& row : rows) {
    body.push_back({std::to_string(row.number), printable_name(row.name),
                    thousandths_text(row.start_thousandths), thousandths_text(row.end_thousandths),
                    thousandths_text(row.step_thousandths), std::to_string(row.lines), row.state});
  }
  std::size_t widths[kColumnCount];
  for (std::size_t c = 0; c < kColumnCount; ++c) widths[c] = kColumns[c].width;
  for (const Cells& cells : body) {
    for (std::size_t c = 0; c < kColumnCount; ++c) widths[c] = std::max(widths[c], cells[c].size());
  }
  std::string text;
  auto append_line = [&](const Cells& cells) {
    for (std::size_t c = 0; c < kColumnCount; ++c) {
      append_cell(&text, cells[c], widths[c], kColumns[c].align);
      text += kSeparator;
    }
    text += cells[kColumnCount];
    text += eol;
  };
  append_line(header);
  for (const Cells& cells : body) append_line(cells);
  return text;
}

}  // namespace folva
