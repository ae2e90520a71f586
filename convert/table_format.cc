#include "convert/table_format.h"

#include <limits>

#include "convert/abscissa.h"
#include "convert/line_format.h"
#include "convert/xy_format.h"
#include "util/text.h"

namespace folva {
namespace {

struct FormatName {
  TableFormat format;
  const char* name;
  const char* extension;
};

constexpr FormatName kFormats[] = {
    {TableFormat::kClassic, "classic", ".txt"},
    {TableFormat::kXy, "xy", ".xy"},
    {TableFormat::kXye, "xye", ".xye"},
    {TableFormat::kCsv, "csv", ".csv"},
};

const FormatName& format_entry(TableFormat format) {
  for (const FormatName& entry : kFormats) {
    if (entry.format == format) return entry;
  }
  return kFormats[0];
}

XyColumns columns_of(TableFormat format) {
  XyColumns columns;
  columns.separator = format == TableFormat::kCsv ? ',' : '\t';
  columns.sigma = format == TableFormat::kXye;
  return columns;
}

// Digits of a number.
std::uint64_t digits_of(std::uint64_t v) {
  std::uint64_t digits = 1;
  for (; v >= 10; v /= 10) ++digits;
  return digits;
}

}  // namespace

const char* table_format_name(TableFormat format) { return format_entry(format).name; }

std::string table_format_names() {
  std::string names;
  const std::size_t count = sizeof kFormats / sizeof kFormats[0];
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) names += i + 1 == count ? " or " : ", ";
    names += kFormats[i].name;
  }
  return names;
}

bool find_table_format(const std::string& name, TableFormat* format) {
  for (const FormatName& entry : kFormats) {
    if (name == entry.name) {
      *format = entry.format;
      return true;
    }
  }
  return false;
}

const char* table_extension(TableFormat format) { return format_entry(format).extension; }

std::string table_file_name(const TableChoice& choice, const std::string& data_name, int number) {
  if (choice.name_template.empty()) return data_name + table_extension(choice.format);
  std::string name;
  const std::string& pattern = choice.name_template;
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern.compare(i, 6, "{name}") == 0) {
      name += data_name;
      i += 6;
    } else if (pattern.compare(i, 7, "{entry}") == 0) {
      name += std::to_string(number);
      i += 7;
    } else {
      name += pattern[i++];
    }
  }
  return name + table_extension(choice.format);
}

bool table_lines(const IndexEntry& entry, TableFormat format, std::uint64_t* lines) {
  return format == TableFormat::kClassic ? count_lines(entry, lines)
                                         : count_exact_points(entry, lines);
}

std::string table_header(const TableChoice& choice, const IndexEntry& entry, int number,
                         std::uint64_t lines) {
  switch (choice.format) {
    case TableFormat::kClassic:
      return std::string();
    case TableFormat::kCsv:
      return "abscissa,intensity\n";
    case TableFormat::kXy:
    case TableFormat::kXye:
      break;
  }
  if (!choice.header) return std::string();
  std::string header;
  header += "# program: folva " FOLVA_VERSION "\n";
  header += "# entry: " + std::to_string(number) + "\n";
  header += "# data: " + printable_name(entry.name) + "\n";
  header += "# start: " + thousandths_text(entry.start_thousandths) + "\n";
  header += "# end: " + thousandths_text(entry.end_thousandths) + "\n";
  header += "# step: " + thousandths_text(entry.step_thousandths) + "\n";
  header += "# points: " + std::to_string(lines) + "\n";
  header += choice.format == TableFormat::kXye ? "# columns: abscissa intensity sigma\n"
                                               : "# columns: abscissa intensity\n";
  return header;
}

std::size_t table_line_room(TableFormat format) {
  return format == TableFormat::kClassic ? kMaxLineSize : kXyLineRoom;
}

std::uint64_t table_file_size_bound(const TableLayout& layout, const IndexEntry& entry,
                                    std::uint64_t lines) {
  if (layout.format == TableFormat::kClassic) {
    return layout.header.size() + table_size_bound(entry, lines);
  }
  // The abscissas lie below the end: its integer part, the point and three
  // decimals; the widest intensity, "16776704", and sigma, "4095.9375";
  // the separators and the line feed.
  std::uint64_t line = digits_of(entry.end_thousandths / 1000) + 4 + 1 + 8 + 1;
  if (layout.format == TableFormat::kXye) line += 1 + 9;
  return layout.header.size() + lines * line;
}

LinePosition first_line_position(const IndexEntry& entry) {
  LinePosition at;
  at.x = entry.start;
  return at;
}

void skip_lines(TableFormat format, const IndexEntry& entry, LinePosition* at,
                std::uint64_t count) {
  if (format == TableFormat::kClassic) {
    advance_abscissa(&at->x, entry.step, std::numeric_limits<double>::infinity(), count);
  }
  at->line += count;
}

char* format_table_lines(char* out, TableFormat format, const IndexEntry& entry, LinePosition* at,
                         const unsigned char* samples, std::size_t count) {
  if (format == TableFormat::kClassic) {
    out = format_lines(out, &at->x, entry.step, samples, count);
  } else {
    // Exact: start + k*step in thousandths, below the end for every line.
    const std::uint64_t first =
        entry.start_thousandths + at->line * std::uint64_t{entry.step_thousandths};
    out = format_xy_lines(out, columns_of(format), first, entry.step_thousandths, samples, count);
  }
  at->line += count;
  return out;
}

}  // namespace folva
