// The formats a table is written in: the classic NAME.txt that stored
// scripts expect, byte for byte, and xy, xye, csv, GSAS's fxye and the
// powder CIF for the programs that read tables as they are. For each: its
// name and file name, how many points an entry gives, the bytes before the
// first line and the lines; and the GSAS-II instrument parameters that go
// beside an fxye when the wavelength is known.
#ifndef FOLVA_CONVERT_TABLE_FORMAT_H_
#define FOLVA_CONVERT_TABLE_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/index_format.h"

namespace folva {

enum class TableFormat {
  kClassic,  // NAME.txt: "%6.2f\t%6.0f" and CR LF, the abscissa summed step by step
  kXy,       // NAME.xy: a "# key: value" header, abscissa TAB intensity, LF
  kXye,      // NAME.xye: the same with a third column, sigma = s/16
  kCsv,      // NAME.csv: one row of column names, abscissa,intensity, LF
  kGsas,     // NAME.fxye: GSAS's title and BANK records, "x y esd" in centidegrees, CR LF
  kCif,      // NAME.cif: one powder CIF block, the counts in a loop, LF
};

// The wavelength of the radiation in angstroms, as given (a plain decimal,
// positive): one, or a pair with the second's intensity over the first's.
// Empty `first`: not known.
struct Wavelength {
  std::string first;
  std::string second;  // empty: a single wavelength
  std::string ratio;   // with `second`: "0.5" unless given
};

// Reads --wavelength's value, "A", "A,A2" or "A,A2,RATIO", each a positive
// decimal number ("1.5406", "0.7"). False when it is not.
bool parse_wavelength(const std::string& text, Wavelength* wavelength);

// The wavelength as given: "1.5406", "1.5406,1.5444,0.5".
std::string wavelength_text(const Wavelength& wavelength);

// Which table a conversion writes; `header` false leaves the header out of
// xy and xye (a csv keeps its row of column names, the fxye and the CIF
// their records); `wavelength` goes into the headers when known.
struct TableChoice {
  TableFormat format = TableFormat::kClassic;
  bool header = true;
  Wavelength wavelength;
  // --name: the table's name before its extension, "{name}" standing for
  // the data name and "{entry}" for the entry's number; empty: the data
  // name.
  std::string name_template;
};

// What the conversion of a scan writes: the lines in `format`, after
// `header`, the bytes before the first line.
struct TableLayout {
  TableFormat format = TableFormat::kClassic;
  std::string header;
};

// "classic", "xy", "xye", "csv", "gsas", "cif": the names --format takes.
const char* table_format_name(TableFormat format);

// Every format's name, as a list in words: "classic, xy, xye or csv".
std::string table_format_names();

// The format named `name`; false when there is none of that name.
bool find_table_format(const std::string& name, TableFormat* format);

// ".txt", ".xy", ".xye", ".csv", ".fxye", ".cif": appended to the data name.
const char* table_extension(TableFormat format);

// The file name of the table in `format` of the entry whose data file is
// `data_name`: NAME.txt for the classic, NAME.xy, NAME.xye, NAME.csv,
// NAME.fxye or NAME.cif. Every mode that writes, finds or names a table
// takes its name from here.
std::string table_file_name(const std::string& data_name, TableFormat format);

// The file name of entry `number`'s table: the data name `data_name` (or
// choice.name_template filled in) followed by the format's extension.
std::string table_file_name(const TableChoice& choice, const std::string& data_name, int number);

// How many lines the entry's range gives in `format`. The classic counts
// the values start, start + step, ... summed in double precision that lie
// below end - 0.00001; the others count exactly the k with
// start + k*step < end, in the stored thousandths. False when the range is
// not empty and never ends (a step of 0).
bool table_lines(const IndexEntry& entry, TableFormat format, std::uint64_t* lines);

// The header of an xy or xye table, "# key: value" lines naming what wrote
// it, the entry's number and data name, its start, end and step as stored,
// the last abscissa, the number of points and the wavelength when known,
// then a last line of the column names alone ("# abscissa intensity"); the
// csv's row of column names; GSAS's title, instrument file and BANK
// records; the CIF block's items up to its loop; nothing for the classic or
// with choice.header false (but the csv's row, GSAS's records and the CIF's
// items, without which they are not those formats).
std::string table_header(const TableChoice& choice, const IndexEntry& entry, int number,
                         std::uint64_t lines);

// The GSAS-II instrument parameter file (NAME.instprm) beside an fxye, for a
// known wavelength: GSAS-II's own first line, the type (X-ray, constant
// wavelength), the wavelength or the pair with its ratio, and the zero,
// polarisation and profile terms at GSAS-II's defaults, marked as starting
// values. Empty when the wavelength is not known.
std::string instrument_parameters(const Wavelength& wavelength);

// ".instprm": the instrument parameter file's name after the data name.
inline constexpr char kInstrumentExtension[] = ".instprm";

// True when the classic table of `lines` lines of the entry writes one
// abscissa twice: its step is below 0.01, so two consecutive sums can
// round to the same hundredth, and they do.
bool classic_repeats_abscissas(const IndexEntry& entry, std::uint64_t lines);

// Room for one line in `format`: a buffer of count times this holds any
// `count` lines.
std::size_t table_line_room(TableFormat format);

// An upper bound of the size of a table of `lines` lines, header included.
std::uint64_t table_file_size_bound(const TableLayout& layout, const IndexEntry& entry,
                                    std::uint64_t lines);

// Where a run of lines starts: the line's number in the scan, and for the
// classic the abscissa accumulated up to it.
struct LinePosition {
  std::uint64_t line = 0;
  double x = 0;
};

// The position of the entry's first line.
LinePosition first_line_position(const IndexEntry& entry);

// Moves *at on by `count` lines without writing them: the first line of
// the next run (the classic adds the step as the conversion does).
void skip_lines(TableFormat format, const IndexEntry& entry, LinePosition* at, std::uint64_t count);

// Writes the `count` lines from *at with the samples stored at `samples`
// (as in a block) at `out` (room for count * table_line_room(format)
// bytes), moves *at past them and returns the end of what it wrote.
char* format_table_lines(char* out, TableFormat format, const IndexEntry& entry, LinePosition* at,
                         const unsigned char* samples, std::size_t count);

}  // namespace folva

#endif  // FOLVA_CONVERT_TABLE_FORMAT_H_
