/*
 * Lays out catalogue entries as lines of padded text. Both the measuring in widen_listing() and
 * the writing in append_listing_row() turn a row into strings through cells_of(), so a width is
 * taken from the very text that is printed. The header and the rows share append_line(). No state
 * is kept here between calls: the caller holds the widths and widens them by the rows before
 * writing the header, as listing_text() does in two passes.
 */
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
// In the order of the cells in cells_of(): the assertion below checks only their number, so a
// column moved here must move there too.
constexpr Column kColumns[] = {{"No", 4, Align::kRight},     {"Name", 8, Align::kLeft},
                               {"Start", 11, Align::kRight}, {"End", 11, Align::kRight},
                               {"Step", 9, Align::kRight},   {"Lines", 9, Align::kRight}};
constexpr std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];
static_assert(kColumnCount == kListingColumns, "a width for every column");
constexpr const char kStateTitle[] = "Data";

void append_cell(std::string* line, const std::string& value, std::size_t width, Align align) {
  // A value wider than its column is written whole, and the test keeps the unsigned difference
  // from wrapping. At width 4, "12" gets a pad of 2.
  const std::size_t pad = width > value.size() ? width - value.size() : 0;
  if (align == Align::kRight) line->append(pad, ' ');
  *line += value;
  if (align == Align::kLeft) line->append(pad, ' ');
}

// A row's cells before its data state, as shown.
using Cells = std::array<std::string, kColumnCount>;

Cells cells_of(const ListingRow& row) {
  return {std::to_string(row.number),
          printable_name(row.name),
          thousandths_text(row.start_thousandths),
          thousandths_text(row.end_thousandths),
          thousandths_text(row.step_thousandths),
          std::to_string(row.lines)};
}

void append_line(const ListingWidths& widths, const Cells& cells, const std::string& state,
                 const char* eol, std::string* text) {
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    append_cell(text, cells[c], widths.columns[c], kColumns[c].align);
    *text += kSeparator;
  }
  *text += state;
  *text += eol;
}

}  // namespace

ListingWidths usual_listing_widths() {
  // Holds no values until the loop has set each column.
  ListingWidths widths;
  for (std::size_t c = 0; c < kColumnCount; ++c) widths.columns[c] = kColumns[c].width;
  return widths;
}

void widen_listing(const ListingRow& row, ListingWidths* widths) {
  const Cells cells = cells_of(row);
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    // Widths only grow, so the rows may come in any order: a name of 10 bytes takes 8 to 10, and a
    // later one of 5 leaves it.
    widths->columns[c] = std::max(widths->columns[c], cells[c].size());
  }
}

void append_listing_header(const ListingWidths& widths, const char* eol, std::string* text) {
  Cells titles;
  for (std::size_t c = 0; c < kColumnCount; ++c) titles[c] = kColumns[c].title;
  append_line(widths, titles, kStateTitle, eol, text);
}

void append_listing_row(const ListingWidths& widths, const ListingRow& row, const char* eol,
                        std::string* text) {
  append_line(widths, cells_of(row), row.state, eol, text);
}

std::string listing_text(const std::vector<ListingRow>& rows, const char* eol) {
  ListingWidths widths = usual_listing_widths();
  for (const ListingRow& row : rows) widen_listing(row, &widths);
  std::string text;
  append_listing_header(widths, eol, &text);
  for (const ListingRow& row : rows) append_listing_row(widths, row, eol, &text);
  return text;
}

}  // namespace folva
