// The drawings of the page as SVG text, made from plain values: a scan's
// line in one of two intensity scales, its grid, and the small line of the
// overview's thumbnails. Every coordinate is a whole device unit and the
// line is a path of relative commands, so that a plot of 1000 columns
// stays a few kilobytes. Nothing here reads or writes a file: the same
// values give the same text on any thread.
#ifndef FOLVA_VIEW_SVG_H_
#define FOLVA_VIEW_SVG_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "view/plot.h"

namespace folva {

// Pixel columns of a plot: a scan with more points than this is decimated.
inline constexpr std::size_t kPlotColumns = 1000;

// How the intensity axis maps an intensity to a height.
enum class PlotScale {
  kLinear,      // in proportion to the intensity
  kSquareRoot,  // in proportion to its square root, s/16 for a sample s
};

// The intensity axis of one view: from 0 up to `top`, in the scale's own
// terms (the intensity, or its square root), 5 % above the largest value so
// that no peak touches the top.
struct IntensityAxis {
  PlotScale scale = PlotScale::kLinear;
  double top = 1.0;
};

// The axis for a scan whose largest intensity is `maximum` (a scan of
// zeros gets an axis up to 1).
IntensityAxis intensity_axis(std::uint32_t maximum, PlotScale scale);

// Where an intensity stands on the axis: 0 at the bottom, 1 at the top.
double axis_share(const IntensityAxis& axis, double intensity);

// Round ticks of the axis, with their intensities as labels: for the
// square-root scale the squares of round roots (0, 1000000, 4000000, ...),
// evenly spaced in that scale.
std::vector<Tick> intensity_ticks(const IntensityAxis& axis, int most_intervals);

// The square root of v >= 0, to the last bit or so, without the maths
// library, which the program never calls.
double square_root(double v);

// The square root of an intensity, exactly the double square_root gives for
// it, in a step or two of the iteration instead of some six.
double intensity_root(std::uint32_t intensity);

// The `d` attribute of the scan's line over a drawing `plot.columns.size()`
// units wide and `height` high: each column's lowest and highest point,
// joined in the order that starts nearer to where the line left the
// previous one; empty columns are bridged. A scan of one point is a dot (a
// segment of length 0, drawn with round caps). Empty when nothing is drawn.
std::string scan_path_data(const Decimation& plot, const IntensityAxis& axis, int height);

// The same text appended to *out, written in place.
void append_scan_path_data(const Decimation& plot, const IntensityAxis& axis, int height,
                           std::string* out);

// One plot as an SVG element.
struct SvgPlot {
  const Decimation* plot = nullptr;
  IntensityAxis axis;
  int height = 0;              // device units; the width is one a column
  std::vector<double> across;  // grid lines, as shares of the width
  std::vector<double> up;      // grid lines, as shares of the height
  const char* css_class = "";
  // Markup-safe text that names the drawing, its <title> (shown when the
  // pointer rests on it) and its aria-label; empty for a drawing that the
  // text beside it names, which is then hidden from screen readers.
  std::string label;
};

// The <svg> element of a plot: viewBox in device units, stretched to the
// box the page gives it, its grid, and the scan's line.
std::string plot_svg(const SvgPlot& plot);

}  // namespace folva

#endif  // FOLVA_VIEW_SVG_H_
