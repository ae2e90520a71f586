// A scan's plot as an inline SVG element, returned as text: the decimated
// points against round ticks on both axes.
#ifndef FOLVA_VIEW_SVG_H_
#define FOLVA_VIEW_SVG_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "view/plot.h"

namespace folva {

// Pixel columns of a plot: a scan with more points than this is decimated.
inline constexpr std::size_t kPlotColumns = 1000;

// The plot as an inline SVG element: intensity from 0 to the scan's maximum
// against the abscissa range from `start` to `end` (labelled with the stored
// thousandths), with round ticks on both axes. At most about 40 KB,
// whatever the scan's length. `name` is the entry's, shown escaped.
std::string plot_svg(const Decimation& plot, const std::string& name,
                     std::uint32_t start_thousandths, std::uint32_t end_thousandths, double start,
                     double end);

}  // namespace folva

#endif  // FOLVA_VIEW_SVG_H_
