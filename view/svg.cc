#include "view/svg.h"

#include <charconv>
#include <cstdlib>
#include <vector>

#include "util/text.h"

namespace folva {
namespace {

// The plot's geometry in SVG user units: the plot area, one unit per pixel
// column, and the margins that hold the tick labels and the axis titles.
constexpr int kPlotLeft = 84;
constexpr int kPlotTop = 12;
constexpr int kPlotWidth = static_cast<int>(kPlotColumns);
constexpr int kPlotHeight = 300;
constexpr int kPlotRight = 28;
constexpr int kPlotBottom = 50;
constexpr int kViewWidth = kPlotLeft + kPlotWidth + kPlotRight;
constexpr int kViewHeight = kPlotTop + kPlotHeight + kPlotBottom;

// Vertical positions are written in tenths of a unit.
constexpr int kTenths = 10;
constexpr double kHundredthsPerUnit = 100.0;  // the decimation counts in hundredths

// At most this many intervals between ticks: about one label per 100 units
// across and one per 60 units up, so that labels of eight digits never meet.
constexpr int kAbscissaIntervals = 8;
constexpr int kIntensityIntervals = 5;

// Room for one "x,y " vertex of the polyline.
constexpr std::size_t kVertexRoom = 24;

// Appends the decimal digits of an integer.
template <typename Integer>
void append_integer(std::string* out, Integer value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, static_cast<std::size_t>(result.ptr - digits));
}

// v rounded to the nearest whole number, halves away from 0, without the
// maths library, which the program never calls.
long rounded(double v) { return v >= 0 ? static_cast<long>(v + 0.5) : -static_cast<long>(0.5 - v); }

// Appends tenths as a decimal with one decimal ("312.5"), tenths >= 0.
char* put_tenths(char* out, long tenths) {
  out = std::to_chars(out, out + 16, tenths / kTenths).ptr;
  *out++ = '.';
  *out++ = static_cast<char>('0' + tenths % kTenths);
  return out;
}

void append_tenths(std::string* out, double units) {
  char text[24];
  const long tenths = rounded(units * kTenths);
  char* end = tenths < 0 ? put_tenths(text + 1, -tenths) : put_tenths(text, tenths);
  if (tenths < 0) text[0] = '-';
  out->append(text, static_cast<std::size_t>(end - text));
}

// The vertical position, in tenths, of an intensity on an axis from 0 to
// `top`.
long intensity_tenths(std::uint32_t intensity, std::uint32_t top) {
  const double share = static_cast<double>(intensity) / static_cast<double>(top);
  return (kPlotTop + kPlotHeight) * kTenths - rounded(share * kPlotHeight * kTenths);
}

// The grid lines, tick marks and labels of both axes: across from `left`
// to `right`, up from 0 to `top`.
void append_axes(std::string* svg, double left, double right, std::uint32_t top) {
  const double bottom = kPlotTop + kPlotHeight;
  const double span = right - left;
  const std::vector<Tick> across = choose_ticks(left, right, kAbscissaIntervals);
  const std::vector<Tick> up = choose_ticks(0.0, top, kIntensityIntervals);

  svg->append("<g class=\"grid\">");
  for (const Tick& tick : across) {
    const double x = kPlotLeft + (tick.value - left) / span * kPlotWidth;
    svg->append("<line x1=\"");
    append_tenths(svg, x);
    svg->append("\" y1=\"");
    append_integer(svg, kPlotTop);
    svg->append("\" x2=\"");
    append_tenths(svg, x);
    svg->append("\" y2=\"");
    append_tenths(svg, bottom + 5);
    svg->append("\"/>");
  }
  for (const Tick& tick : up) {
    const double y = bottom - tick.value / top * kPlotHeight;
    svg->append("<line x1=\"");
    append_integer(svg, kPlotLeft - 5);
    svg->append("\" y1=\"");
    append_tenths(svg, y);
    svg->append("\" x2=\"");
    append_integer(svg, kPlotLeft + kPlotWidth);
    svg->append("\" y2=\"");
    append_tenths(svg, y);
    svg->append("\"/>");
  }
  svg->append("</g>\n<g text-anchor=\"middle\">");
  for (const Tick& tick : across) {
    svg->append("<text x=\"");
    append_tenths(svg, kPlotLeft + (tick.value - left) / span * kPlotWidth);
    svg->append("\" y=\"");
    append_integer(svg, kPlotTop + kPlotHeight + 20);
    svg->append("\">");
    svg->append(tick.label);
    svg->append("</text>");
  }
  svg->append("<text x=\"");
  append_integer(svg, kPlotLeft + kPlotWidth / 2);
  svg->append("\" y=\"");
  append_integer(svg, kViewHeight - 8);
  svg->append("\">abscissa</text></g>\n<g text-anchor=\"end\">");
  for (const Tick& tick : up) {
    svg->append("<text x=\"");
    append_integer(svg, kPlotLeft - 8);
    svg->append("\" y=\"");
    append_tenths(svg, bottom - tick.value / top * kPlotHeight + 4.5);
    svg->append("\">");
    svg->append(tick.label);
    svg->append("</text>");
  }
  svg->append("</g>\n<text x=\"16\" y=\"");
  append_integer(svg, kPlotTop + kPlotHeight / 2);
  svg->append("\" text-anchor=\"middle\" transform=\"rotate(-90 16 ");
  append_integer(svg, kPlotTop + kPlotHeight / 2);
  svg->append(")\">intensity</text>\n<path class=\"axis\" d=\"M");
  append_integer(svg, kPlotLeft);
  svg->append(" ");
  append_integer(svg, kPlotTop);
  svg->append("V");
  append_integer(svg, kPlotTop + kPlotHeight);
  svg->append("H");
  append_integer(svg, kPlotLeft + kPlotWidth);
  svg->append("\"/>\n");
}

}  // namespace

std::string plot_svg(const Decimation& plot, const std::string& name,
                     std::uint32_t start_thousandths, std::uint32_t end_thousandths, double start,
                     double end) {
  // An axis needs a range: a scan of zeros still gets one from 0 to 1.
  const std::uint32_t top = plot.maximum > 0 ? plot.maximum : 1;

  std::string svg;
  svg.reserve(plot.columns.size() * 2 * kVertexRoom + 4096);
  svg.append("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"plot\" viewBox=\"0 0 ");
  append_integer(&svg, kViewWidth);
  svg.append(" ");
  append_integer(&svg, kViewHeight);
  svg.append("\" role=\"img\" aria-label=\"");
  svg.append(escape_text(name));
  svg.append(": intensity from 0 to ");
  append_integer(&svg, plot.maximum);
  svg.append(" against abscissa from ");
  svg.append(thousandths_text(start_thousandths));
  svg.append(" to ");
  svg.append(thousandths_text(end_thousandths));
  svg.append("\">\n");
  // The abscissa axis spans the printed abscissas the columns cover, so
  // that a tick stands over the points printed with its value; a range
  // within one hundredth, whose points all print alike, keeps its own.
  if (plot.last > plot.first) {
    append_axes(&svg, static_cast<double>(plot.first) / kHundredthsPerUnit,
                static_cast<double>(plot.last) / kHundredthsPerUnit, top);
  } else {
    append_axes(&svg, start, end, top);
  }

  // Each column's lowest and highest point, joined in the order that starts
  // nearer to where the line left the previous column.
  std::vector<char> vertices(plot.columns.size() * 2 * kVertexRoom);
  char* p = vertices.data();
  long previous = -1;
  std::size_t drawn = 0;
  bool lone_point = false;  // the last column drawn holds a single vertex
  long last_x = 0;
  for (std::size_t c = 0; c < plot.columns.size(); ++c) {
    const PlotColumn& column = plot.columns[c];
    if (column.low > column.high) continue;
    const long x = kPlotLeft + static_cast<long>(c);
    const long low = intensity_tenths(column.low, top);
    const long high = intensity_tenths(column.high, top);
    long ends[2] = {low, high};
    if (previous >= 0 && std::labs(previous - high) < std::labs(previous - low)) {
      ends[0] = high;
      ends[1] = low;
    }
    lone_point = low == high;
    for (int i = 0; i < (lone_point ? 1 : 2); ++i) {
      p = std::to_chars(p, p + kVertexRoom, x).ptr;
      *p++ = ',';
      p = put_tenths(p, ends[i]);
      *p++ = ' ';
    }
    previous = ends[lone_point ? 0 : 1];
    last_x = x;
    ++drawn;
  }
  if (drawn == 1 && lone_point) {
    // A single point makes no line: it is drawn as a dot.
    svg.append("<circle class=\"dot\" cx=\"");
    append_integer(&svg, last_x);
    svg.append("\" cy=\"");
    append_tenths(&svg, static_cast<double>(previous) / kTenths);
    svg.append("\" r=\"3\"/>\n");
  } else if (drawn > 0) {
    svg.append("<polyline class=\"scan\" points=\"");
    svg.append(vertices.data(), static_cast<std::size_t>(p - vertices.data() - 1));
    svg.append("\"/>\n");
  }
  svg.append("</svg>\n");
  return svg;
}

}  // namespace folva
