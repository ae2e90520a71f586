// The lines of the tables that plotting and fitting programs read as they
// are (xy, xye, csv): the abscissa start + k*step computed exactly from the
// stored thousandths and written with three decimals, the intensity as a
// whole number, for xye the counting error (sigma_sixteenths) written
// exactly, each line ended by a line feed alone; GSAS's lines (the
// abscissa in centidegrees, CR LF) and the powder CIF's (the count alone).
#ifndef FOLVA_CONVERT_XY_FORMAT_H_
#define FOLVA_CONVERT_XY_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace folva {

// What separates the columns, and whether the third column (s/16) follows.
struct XyColumns {
  char separator = '\t';
  bool sigma = false;
};

// Room for one line, whatever the point: the longest line is
// "4294967.295\t16776704\t4095.9375\n", 31 bytes, and the writer may copy a
// few bytes past a shorter line's end, within this room.
inline constexpr std::size_t kXyLineRoom = 32;

// Room for one of the CIF's count lines: the longest, "16776704\n", is 9
// bytes, and the writer copies at most 2 bytes past a shorter line's end.
inline constexpr std::size_t kCountLineRoom = 16;

// The counting error of a sample, sigma_sixteenths(sample) / 16, as a
// decimal, exactly: the whole part, then a point and one to four decimals
// unless it is whole ("1", "8.625", "4095.9375"). Writes at `out` (room
// for 10 bytes) and returns the end.
char* format_sigma(char* out, std::uint16_t sample);

// Writes the lines of `count` points at `out` (room for count * kXyLineRoom
// bytes): point i has the abscissa first + i * step, in thousandths (all of
// them below 2^32), and the sample stored at samples + 2i. Returns the end
// of what it wrote.
char* format_xy_lines(char* out, const XyColumns& columns, std::uint64_t first, std::uint32_t step,
                      const unsigned char* samples, std::size_t count);

// GSAS's FXYE lines, "x y esd" and CR LF: x the abscissa in centidegrees
// (the thousandths over ten, one decimal: "1000.5"), y the intensity and esd
// the counting error as in format_xy_lines. The longest line,
// "429496729.5 16776704 4095.9375\r\n", fits kXyLineRoom; the arguments as
// for format_xy_lines.
char* format_gsas_lines(char* out, std::uint64_t first, std::uint32_t step,
                        const unsigned char* samples, std::size_t count);

// The powder CIF's loop lines: the intensity alone and a line feed, for
// `count` samples at `samples` (room for count * kCountLineRoom bytes).
char* format_count_lines(char* out, const unsigned char* samples, std::size_t count);

}  // namespace folva

#endif  // FOLVA_CONVERT_XY_FORMAT_H_
