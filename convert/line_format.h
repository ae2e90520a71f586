// The classic table's line: the abscissa with two decimals, a TAB, the
// intensity as a whole number and CR LF, written digit by digit into a
// buffer exactly as "%6.2f\t%6.0f" prints them.
#ifndef FOLVA_CONVERT_LINE_FORMAT_H_
#define FOLVA_CONVERT_LINE_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace folva {

// The longest line format_line writes: "4294967295.99\t16776704\r\n", 24
// bytes (the abscissas of an entry stay below 4294967.295, 21 bytes).
inline constexpr std::size_t kMaxLineSize = 24;

// The abscissa x times 100, rounded to the nearest integer with an exact
// tie going to the even neighbour: the digits "%.2f" prints. Exact for every
// double from 0 to 2^40; computed in integer arithmetic from the double's
// mantissa and exponent. Like the C library in its default state, it
// assumes round-to-nearest and the "C" locale's decimal point, neither of
// which the program ever changes.
std::uint64_t round_hundredths(double x);

// The intensity a table's line gives for a sample: s*s/256 rounded to a whole
// number. It is never a tie, so adding half and shifting rounds it exactly;
// the square is taken in 32 bits, where 65535^2 + 128 still fits.
inline std::uint32_t line_intensity(std::uint16_t sample) {
  const std::uint32_t s = sample;
  return (s * s + 128) >> 8;
}

// The counting error of a point in sixteenths, the one rule of every table
// and array that carries it: s (the error s/16 of the count s*s/256), but
// 16 (an error of 1) where the count written is 0, samples 0 to 11. An
// error of 0 is an infinite weight, on which least-squares fits stop
// (fityk's matrix is singular, scipy divides by zero) and which GSAS-II
// refuses; a zero count has the error of one count, as refinement
// programs take it.
inline std::uint32_t sigma_sixteenths(std::uint16_t sample) {
  return line_intensity(sample) == 0 ? 16u : sample;
}

// Writes one text line, the bytes that "%6.2f\t%6.0f" followed by CR LF
// gives for x and s*s/256, at `out` (which has room for kMaxLineSize bytes)
// and returns the end of what it wrote. x must lie in [0, 2^32).
char* format_line(char* out, double x, std::uint16_t sample);

// The lines of `count` abscissas x, x + step, ... (each sum rounded to
// double, as the conversion adds them) with the samples stored at
// `samples` (as in a block), exactly as format_line writes them, at `out`
// (room for count * kMaxLineSize bytes). Leaves the next abscissa in *x and
// returns the end of what it wrote.
char* format_lines(char* out, double* x, double step, const unsigned char* samples,
                   std::size_t count);

}  // namespace folva

#endif  // FOLVA_CONVERT_LINE_FORMAT_H_
