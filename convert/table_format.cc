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
    {TableFormat::kClassic, "classic", ".txt"}, {TableFormat::kXy, "xy", ".xy"},
    {TableFormat::kXye, "xye", ".xye"},         {TableFormat::kCsv, "csv", ".csv"},
    {TableFormat::kGsas, "gsas", ".fxye"},      {TableFormat::kCif, "cif", ".cif"},
};

// GSAS reads records of at most 80 characters.
constexpr std::size_t kGsasRecord = 80;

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

// A positive decimal: digits with at most one point among them, not all
// zeros.
bool is_positive_decimal(const std::string& text) {
  bool point = false;
  bool digit = false;
  bool nonzero = false;
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
      nonzero = nonzero || c != '0';
    } else {
      return false;
    }
  }
  return digit && nonzero;
}

// Thousandths of a degree as centidegrees with two decimals, "1000.50".
std::string centidegrees_text(std::uint64_t thousandths) {
  return std::to_string(thousandths / 10) + "." + std::to_string(thousandths % 10) + "0";
}

// The last abscissa of `points` points, in thousandths.
std::uint64_t last_thousandths(const IndexEntry& entry, std::uint64_t points) {
  return entry.start_thousandths + (points - 1) * std::uint64_t{entry.step_thousandths};
}

std::string thousandths_of(std::uint64_t thousandths) {
  return thousandths_text(static_cast<std::uint32_t>(thousandths));
}

// A CIF 1.1 value for any printable text: in single quotes, or double
// quotes when it holds a single one, or a text field when it holds both
// (a quote inside a quoted value would end it before a blank).
std::string cif_value(const std::string& text) {
  if (text.find('\'') == std::string::npos) return "'" + text + "'";
  if (text.find('"') == std::string::npos) return "\"" + text + "\"";
  return "\n;" + text + "\n;";
}

// A block code of letters, digits, '.', '-' and '_' alone, from the data
// name (the others as '_'), at most 75 characters as CIF 1.0 readers ask.
std::string cif_block_code(const std::string& name) {
  std::string code;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    code += plain ? c : '_';
    if (code.size() == 75) break;
  }
  return code.empty() ? "folva" : code;
}

std::string cif_header(const TableChoice& choice, const IndexEntry& entry, std::uint64_t lines) {
  std::string cif = "#\\#CIF_1.1\n";
  cif += "data_" + cif_block_code(entry.name) + "\n";
  cif += "_pd_block_id " + cif_value(printable_name(entry.name) + "|folva") + "\n";
  cif += "_pd_meas_number_of_points " + std::to_string(lines) + "\n";
  const Wavelength& wavelength = choice.wavelength;
  if (!wavelength.first.empty() && wavelength.second.empty()) {
    cif += "_diffrn_radiation_wavelength " + wavelength.first + "\n";
  } else if (!wavelength.first.empty()) {
    cif +=
        "loop_\n_diffrn_radiation_wavelength_id\n_diffrn_radiation_wavelength\n"
        "_diffrn_radiation_wavelength_wt\n";
    cif += "1 " + wavelength.first + " 1.0\n2 " + wavelength.second + " " + wavelength.ratio + "\n";
  }
  // A loop needs a value: an empty range has its count alone.
  if (lines == 0) return cif;
  cif += "_pd_meas_2theta_range_min " + thousandths_text(entry.start_thousandths) + "\n";
  cif += "_pd_meas_2theta_range_max " + thousandths_of(last_thousandths(entry, lines)) + "\n";
  cif += "_pd_meas_2theta_range_inc " + thousandths_text(entry.step_thousandths) + "\n";
  cif += "loop_\n_pd_meas_counts_total\n";
  return cif;
}

// One GSAS record: at most 80 characters, CR LF.
std::string gsas_record(std::string text) {
  if (text.size() > kGsasRecord) text.resize(kGsasRecord);
  return text + "\r\n";
}

std::string gsas_header(const TableChoice& choice, const IndexEntry& entry, int number,
                        std::uint64_t lines) {
  std::string gsas = gsas_record("folva " FOLVA_VERSION " entry " + std::to_string(number) +
                                 " data " + printable_name(entry.name));
  // GSAS-II takes the name after the colon; it finds NAME.instprm beside
  // the data by itself when the name cannot stand here.
  const std::string instrument = "Instrument parameter file:" + entry.name + kInstrumentExtension;
  if (!choice.wavelength.first.empty() && printable_name(entry.name) == entry.name &&
      entry.name.find(':') == std::string::npos && instrument.size() <= kGsasRecord) {
    gsas += gsas_record(instrument);
  }
  if (!choice.wavelength.first.empty()) {
    gsas += gsas_record("# wavelength: " + wavelength_text(choice.wavelength));
  }
  const std::string points = std::to_string(lines);
  gsas += gsas_record("BANK 1 " + points + " " + points + " CONS " +
                      centidegrees_text(entry.start_thousandths) + " " +
                      centidegrees_text(entry.step_thousandths) + " 0 0 FXYE");
  return gsas;
}

}  // namespace

bool parse_wavelength(const std::string& text, Wavelength* wavelength) {
  *wavelength = Wavelength();
  std::string parts[3];
  std::size_t count = 0;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = text.find(',', begin);
    if (count == 3) return false;
    parts[count++] = text.substr(begin, comma == std::string::npos ? comma : comma - begin);
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!is_positive_decimal(parts[i])) return false;
  }
  wavelength->first = parts[0];
  if (count > 1) {
    wavelength->second = parts[1];
    wavelength->ratio = count > 2 ? parts[2] : "0.5";
  }
  return true;
}

std::string wavelength_text(const Wavelength& wavelength) {
  if (wavelength.second.empty()) return wavelength.first;
  return wavelength.first + "," + wavelength.second + "," + wavelength.ratio;
}

std::string instrument_parameters(const Wavelength& wavelength) {
  if (wavelength.first.empty()) return std::string();
  std::string prm = "#GSAS-II instrument parameter file; do not add/delete items!\n";
  prm += "#written by folva " FOLVA_VERSION
         " with the wavelength given, the other terms GSAS-II's defaults as starting values\n";
  prm += "Type:PXC\nBank:1.0\n";
  if (wavelength.second.empty()) {
    prm += "Lam:" + wavelength.first + "\n";
  } else {
    prm += "Lam1:" + wavelength.first + "\nLam2:" + wavelength.second +
           "\nI(L2)/I(L1):" + wavelength.ratio + "\n";
  }
  prm +=
      "Zero:0.0\nPolariz.:0.7\nAzimuth:0.0\nU:2.0\nV:-2.0\nW:5.0\nX:0.0\nY:0.0\nZ:0.0\n"
      "SH/L:0.002\n";
  return prm;
}

bool classic_repeats_abscissas(const IndexEntry& entry, std::uint64_t lines) {
  if (entry.step_thousandths == 0 || entry.step_thousandths >= 10 || lines < 2) return false;
  // Twelve values a step of at most 0.009 apart span less than eleven
  // hundredths, so two of them round alike; fewer are looked at.
  if (lines >= 12) return true;
  double x = entry.start;
  std::uint64_t before = round_hundredths(x);
  for (std::uint64_t i = 1; i < lines; ++i) {
    advance_abscissa(&x, entry.step, std::numeric_limits<double>::infinity(), 1);
    const std::uint64_t now = round_hundredths(x);
    if (now == before) return true;
    before = now;
  }
  return false;
}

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

std::string table_file_name(const std::string& data_name, TableFormat format) {
  return data_name + table_extension(format);
}

std::string table_file_name(const TableChoice& choice, const std::string& data_name, int number) {
  if (choice.name_template.empty()) return table_file_name(data_name, choice.format);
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
    case TableFormat::kGsas:
      return gsas_header(choice, entry, number, lines);
    case TableFormat::kCif:
      return cif_header(choice, entry, lines);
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
  if (lines > 0) header += "# last: " + thousandths_of(last_thousandths(entry, lines)) + "\n";
  header += "# points: " + std::to_string(lines) + "\n";
  if (!choice.wavelength.first.empty()) {
    header += "# wavelength: " + wavelength_text(choice.wavelength) + "\n";
  }
  // The names alone on the last line, where name readers look for them.
  header += choice.format == TableFormat::kXye ? "# abscissa intensity sigma\n"
                                               : "# abscissa intensity\n";
  return header;
}

std::size_t table_line_room(TableFormat format) {
  if (format == TableFormat::kClassic) return kMaxLineSize;
  return format == TableFormat::kCif ? kCountLineRoom : kXyLineRoom;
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
  // GSAS: the centidegrees' whole part, the point and one decimal, the
  // intensity and esd and CR LF; the CIF: the intensity and LF.
  if (layout.format == TableFormat::kGsas) {
    line = digits_of(entry.end_thousandths / 10) + 2 + 1 + 8 + 1 + 9 + 2;
  }
  if (layout.format == TableFormat::kCif) line = 8 + 1;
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
  } else if (format == TableFormat::kCif) {
    out = format_count_lines(out, samples, count);
  } else {
    // Exact: start + k*step in thousandths, below the end for every line.
    const std::uint64_t first =
        entry.start_thousandths + at->line * std::uint64_t{entry.step_thousandths};
    out = format == TableFormat::kGsas
              ? format_gsas_lines(out, first, entry.step_thousandths, samples, count)
              : format_xy_lines(out, columns_of(format), first, entry.step_thousandths, samples,
                                count);
  }
  at->line += count;
  return out;
}

}  // namespace folva
