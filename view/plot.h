// What a plot of a scan needs: round tick values for its axes and the
// scan's points reduced to one lowest and one highest intensity per pixel
// column, read from the data file exactly as the conversion reads it.
#ifndef FOLVA_VIEW_PLOT_H_
#define FOLVA_VIEW_PLOT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "convert/samples.h"
#include "util/failure.h"

namespace folva {

// One tick of an axis: where it stands and its label, the exact decimal
// value (no binary noise such as "0.30000000000000004").
struct Tick {
  double value;
  std::string label;
};

// The ticks at the multiples of one round step (1, 2 or 5 times a power of
// ten) that lie in [low, high]: the smallest such step that gives at most
// `most_intervals` steps between the first and the last tick. Every label of
// an axis has the same number of decimals. Empty when the range is empty or
// not finite, or `most_intervals` is below 1.
std::vector<Tick> choose_ticks(double low, double high, int most_intervals);

// Ticks for an axis drawn in square roots, from 0 to `top` (a root): at the
// round roots that choose_ticks(0, top, most_intervals) gives, each with its
// square as value and label, exact ("0.25", "4000000").
std::vector<Tick> choose_square_ticks(double top, int most_intervals);

// One pixel column of a plot: the lowest and the highest intensity of the
// points that fall in it; empty while low > high.
struct PlotColumn {
  std::uint32_t low;
  std::uint32_t high;
};

// A scan reduced to pixel columns. Column c covers the printed abscissas
// (in hundredths) from first + c * span / n up to, not including, the next
// column's; the last column also takes `last` itself and anything beyond.
struct Decimation {
  std::uint64_t first = 0;  // hundredths at the left edge
  std::uint64_t last = 0;   // hundredths at the right edge
  double columns_per_hundredth = 0.0;
  std::vector<PlotColumn> columns;
  std::uint64_t points = 0;
  std::uint32_t maximum = 0;  // the highest intensity of all points
};

// Prepares `columns` empty columns over the printed abscissas from `first`
// to `last` (hundredths; last >= first).
void start_decimation(std::uint64_t first, std::uint64_t last, std::size_t columns,
                      Decimation* plot);

// The column that takes a printed abscissa (hundredths): never decreasing
// in `hundredths`.
inline std::size_t column_of(const Decimation& plot, std::uint64_t hundredths) {
  if (hundredths <= plot.first) return 0;
  // A double product, not a 64-bit division: this may run once per point.
  const double at = static_cast<double>(hundredths - plot.first) * plot.columns_per_hundredth;
  const std::size_t last_column = plot.columns.size() - 1;
  return at < static_cast<double>(last_column) ? static_cast<std::size_t>(at) : last_column;
}

// Adds `count` points whose intensities range from `low` to `high` to column
// `c`.
inline void add_to_column(Decimation* plot, std::size_t c, std::uint32_t low, std::uint32_t high,
                          std::uint64_t count) {
  PlotColumn& column = plot->columns[c];
  if (low < column.low) column.low = low;
  if (high > column.high) column.high = high;
  if (high > plot->maximum) plot->maximum = high;
  plot->points += count;
}

// Adds one point: its printed abscissa in hundredths and its intensity.
inline void add_point(Decimation* plot, std::uint64_t hundredths, std::uint32_t intensity) {
  add_to_column(plot, column_of(*plot, hundredths), intensity, intensity, 1);
}

// The decimation with every `group` neighbouring columns merged into one
// (the last takes what is left): the lowest and highest of their points,
// exactly what decimating at that coarser width gives when the column
// count is a multiple of `group`.
Decimation merged_columns(const Decimation& plot, std::size_t group);

// Reads the entry's first `lines` samples from `data` in whole blocks (never
// more blocks than the range needs) and adds each line's point to `plot`:
// the abscissa accumulated from the entry's start as the table's lines have
// it, printed to hundredths, and the table's intensity. Returns no failure,
// or the failure of reading the data file (read_samples's) or kNoMemory
// when its buffer is refused, with the points so far in `plot`. The result is
// exactly that of add_point for every line, but a point costs only an
// addition and three comparisons: the abscissa is rounded only where it
// enters another column.
Failure collect_plot(const IndexEntry& entry, std::uint64_t lines, std::FILE* data,
                     Decimation* plot);

}  // namespace folva

#endif  // FOLVA_VIEW_PLOT_H_
