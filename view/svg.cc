#include "view/svg.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace folva {
namespace {

// Room above the largest value: a twentieth of it.
constexpr double kHeadroom = 1.05;

// v rounded to the nearest whole number, halves away from 0.
long rounded(double v) { return v >= 0 ? static_cast<long>(v + 0.5) : -static_cast<long>(0.5 - v); }

// Writes `value` in decimal at `at` (room for 20 characters) and returns
// the end: the path's numbers go straight into its text. They are mostly
// of one to three digits (columns and rows), written here directly.
char* put_integer(char* at, long value) {
  unsigned long magnitude = static_cast<unsigned long>(value);
  if (value < 0) {
    *at++ = '-';
    magnitude = 0 - magnitude;
  }
  int digits = 1;
  for (unsigned long rest = magnitude / 10; rest != 0; rest /= 10) ++digits;
  char* const end = at + digits;
  char* d = end;
  do {
    *--d = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (d != at);
  return end;
}

template <typename Integer>
void append_integer(std::string* out, Integer value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, static_cast<std::size_t>(result.ptr - digits));
}

// The most characters one column adds to a path (a command letter and two
// numbers of at most 20 characters with a separator, a second command and
// number), and the closing "h0" of a lone point.
constexpr std::size_t kMostColumnText = 2 * (1 + 20) + 1 + 1 + 20 + 2;

// The path is written in pieces of this size on the stack, each appended
// whole to the text.
constexpr std::size_t kPathPiece = 2048;

// The device row of an intensity: 0 at the top, `height` at the bottom.
long row_of(const IntensityAxis& axis, std::uint32_t intensity, int height) {
  const double v =
      axis.scale == PlotScale::kLinear ? static_cast<double>(intensity) : intensity_root(intensity);
  return height - rounded(v / axis.top * height);
}

}  // namespace

namespace {

// Newton's iteration from above from x >= the root of v: it decreases to
// the root, and stops when it no longer does.
double newton_from_above(double v, double x) {
  for (;;) {
    const double next = 0.5 * (x + v / x);
    if (!(next < x)) return x;
    x = next;
  }
}

}  // namespace

double intensity_root(std::uint32_t intensity) {
  if (intensity == 0) return 0.0;
  const double v = static_cast<double>(intensity);
#if defined(__GNUC__)
  // The processor's square root (compiled without errno, so one
  // instruction and no call into the maths library) is the correctly
  // rounded root; from two doubles above it the iteration ends where
  // square_root's ends, for every whole number below 2^24 (checked over
  // all of them), in one or two steps instead of some six.
  std::uint64_t bits = 0;
  const double root = __builtin_sqrt(v);
  std::memcpy(&bits, &root, sizeof bits);
  bits += 2;
  double above = 0;
  std::memcpy(&above, &bits, sizeof above);
  return newton_from_above(v, above);
#else
  return square_root(v);
#endif
}

double square_root(double v) {
  if (!(v > 0)) return 0.0;
  // Newton's iteration from above: it decreases to the root, and stops
  // when it no longer does. It starts from a power of two at most twice
  // the root (half v's binary exponent, rounded up), so that a few steps
  // reach it, not one for each halving down from v.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  const int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1023;  // v < 2^(exponent + 1)
  double x = 1.0;
  if (exponent >= 0) {
    const std::uint64_t half = static_cast<std::uint64_t>(exponent / 2 + 1 + 1023) << 52;
    std::memcpy(&x, &half, sizeof x);
  }
  return newton_from_above(v, x);
}

IntensityAxis intensity_axis(std::uint32_t maximum, PlotScale scale) {
  const double largest = maximum > 0 ? static_cast<double>(maximum) : 1.0;
  IntensityAxis axis;
  axis.scale = scale;
  axis.top = kHeadroom * (scale == PlotScale::kLinear ? largest : square_root(largest));
  return axis;
}

double axis_share(const IntensityAxis& axis, double intensity) {
  const double v = axis.scale == PlotScale::kLinear ? intensity : square_root(intensity);
  return v / axis.top;
}

std::vector<Tick> intensity_ticks(const IntensityAxis& axis, int most_intervals) {
  if (axis.scale == PlotScale::kLinear) return choose_ticks(0.0, axis.top, most_intervals);
  return choose_square_ticks(axis.top, most_intervals);
}

void append_scan_path_data(const Decimation& plot, const IntensityAxis& axis, int height,
                           std::string* out) {
  char piece[kPathPiece];
  char* at = piece;
  bool started = false;
  long x_at = 0;  // where the pen stands
  long y_at = 0;
  std::size_t drawn = 0;
  bool lone = false;  // the last column drawn holds a single point
  for (std::size_t c = 0; c < plot.columns.size(); ++c) {
    const PlotColumn& column = plot.columns[c];
    if (column.low > column.high) continue;
    if (at > piece + kPathPiece - kMostColumnText) {
      out->append(piece, static_cast<std::size_t>(at - piece));
      at = piece;
    }
    const long x = static_cast<long>(c);
    const long low = row_of(axis, column.low, height);
    const long high = row_of(axis, column.high, height);
    long first = low;
    long second = high;
    if (started && std::labs(y_at - high) < std::labs(y_at - low)) {
      first = high;
      second = low;
    }
    if (!started) {
      *at++ = 'M';
      at = put_integer(at, x);
      *at++ = ' ';
      at = put_integer(at, first);
      started = true;
    } else if (first == y_at) {
      *at++ = 'h';
      at = put_integer(at, x - x_at);
    } else {
      *at++ = 'l';
      at = put_integer(at, x - x_at);
      // A negative number's sign separates it, a positive one needs a space.
      if (first - y_at >= 0) *at++ = ' ';
      at = put_integer(at, first - y_at);
    }
    if (second != first) {
      *at++ = 'v';
      at = put_integer(at, second - first);
    }
    lone = second == first;
    x_at = x;
    y_at = second;
    ++drawn;
  }
  // A single point makes no line: a segment of length 0 shows as a dot.
  if (drawn == 1 && lone) {
    *at++ = 'h';
    *at++ = '0';
  }
  out->append(piece, static_cast<std::size_t>(at - piece));
}

std::string scan_path_data(const Decimation& plot, const IntensityAxis& axis, int height) {
  std::string d;
  append_scan_path_data(plot, axis, height, &d);
  return d;
}

std::string plot_svg(const SvgPlot& plot) {
  const long width = static_cast<long>(plot.plot->columns.size());
  std::string svg;
  // Room for the line's usual few characters a column and the markup.
  svg.reserve(static_cast<std::size_t>(width) * 8 + 512);
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"";
  svg += plot.css_class;
  svg += "\" viewBox=\"0 0 ";
  append_integer(&svg, width);
  svg.push_back(' ');
  append_integer(&svg, plot.height);
  svg += "\" preserveAspectRatio=\"none\"";
  if (plot.label.empty()) {
    svg += " aria-hidden=\"true\">";
  } else {
    svg += " role=\"img\" aria-label=\"" + plot.label + "\"><title>" + plot.label + "</title>";
  }
  if (!plot.across.empty() || !plot.up.empty()) {
    // The grid as one path: vertical lines from the top, horizontal ones
    // from the left edge.
    svg += "<path class=\"grid\" d=\"";
    for (const double share : plot.across) {
      svg.push_back('M');
      append_integer(&svg, rounded(share * static_cast<double>(width)));
      svg += " 0v";
      append_integer(&svg, plot.height);
    }
    for (const double share : plot.up) {
      svg += "M0 ";
      append_integer(&svg, plot.height - rounded(share * plot.height));
      svg.push_back('h');
      append_integer(&svg, width);
    }
    svg += "\"/>";
  }
  static const char kPathOpen[] = "<path class=\"scan\" d=\"";
  const std::size_t before = svg.size();
  svg += kPathOpen;
  const std::size_t path_begin = svg.size();
  append_scan_path_data(*plot.plot, plot.axis, plot.height, &svg);
  if (svg.size() == path_begin) {
    svg.resize(before);  // no line to draw
  } else {
    svg += "\"/>";
  }
  svg += "</svg>";
  return svg;
}

}  // namespace folva
