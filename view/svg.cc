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

template <typename Integer>
void append_integer(std::string* out, Integer value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, static_cast<std::size_t>(result.ptr - digits));
}

// A relative coordinate after a command letter or another number: a
// negative number's sign separates it, a positive one needs a space.
void append_relative(std::string* out, long value, bool after_number) {
  if (after_number && value >= 0) out->push_back(' ');
  append_integer(out, value);
}

// The device row of an intensity: 0 at the top, `height` at the bottom.
long row_of(const IntensityAxis& axis, std::uint32_t intensity, int height) {
  return height - rounded(axis_share(axis, intensity) * height);
}

}  // namespace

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
  for (;;) {
    const double next = 0.5 * (x + v / x);
    if (!(next < x)) return x;
    x = next;
  }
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

std::string scan_path_data(const Decimation& plot, const IntensityAxis& axis, int height) {
  std::string d;
  d.reserve(plot.columns.size() * 8);
  bool started = false;
  long x_at = 0;  // where the pen stands
  long y_at = 0;
  std::size_t drawn = 0;
  bool lone = false;  // the last column drawn holds a single point
  for (std::size_t c = 0; c < plot.columns.size(); ++c) {
    const PlotColumn& column = plot.columns[c];
    if (column.low > column.high) continue;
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
      d.push_back('M');
      append_integer(&d, x);
      d.push_back(' ');
      append_integer(&d, first);
      started = true;
    } else if (first == y_at) {
      d.push_back('h');
      append_integer(&d, x - x_at);
    } else {
      d.push_back('l');
      append_integer(&d, x - x_at);
      append_relative(&d, first - y_at, true);
    }
    if (second != first) {
      d.push_back('v');
      append_integer(&d, second - first);
    }
    lone = second == first;
    x_at = x;
    y_at = second;
    ++drawn;
  }
  // A single point makes no line: a segment of length 0 shows as a dot.
  if (drawn == 1 && lone) d += "h0";
  return d;
}

std::string plot_svg(const SvgPlot& plot) {
  const long width = static_cast<long>(plot.plot->columns.size());
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"";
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
  const std::string line = scan_path_data(*plot.plot, plot.axis, plot.height);
  if (!line.empty()) {
    svg += "<path class=\"scan\" d=\"";
    svg += line;
    svg += "\"/>";
  }
  svg += "</svg>";
  return svg;
}

}  // namespace folva
