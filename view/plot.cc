#include "view/plot.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "convert/line_format.h"
#include "util/memory.h"
#include "util/text.h"

namespace folva {
namespace {

// The three round mantissas of a step, in increasing order.
constexpr int kRoundDigits[] = {1, 2, 5};

// A tick this little outside the range, relative to its count of steps
// from 0, still counts as inside it, so that the division's rounding never
// drops a tick standing exactly on an end (119.95 / 0.05 may give
// 2398.9999999999995): some 45 units of the quotient's last place, far
// below a pixel, and nothing at all for a tick at 0.
constexpr double kTickTolerance = 1e-14;

double tick_tolerance(double steps) { return kTickTolerance * std::fabs(steps); }

// Steps are tried from 10^kLeastExponent on at the least.
constexpr int kLeastExponent = -300;

// Beyond this many steps from 0 the tolerance above would reach a hundredth
// of a step; no axis of a scan comes near it (the largest abscissa over the
// narrowest range is some 2e10 steps from 0).
constexpr double kMostStepsFromZero = 1e12;

// The program calls nothing from the maths library (so that its start loads
// the C library alone); the few roundings the plots need are done here, for
// finite values of magnitude below 2^62.
long long floor_to_integer(double v) {
  const auto t = static_cast<long long>(v);  // toward zero
  return static_cast<double>(t) > v ? t - 1 : t;
}

long long ceil_to_integer(double v) {
  const auto t = static_cast<long long>(v);
  return static_cast<double>(t) < v ? t + 1 : t;
}

// The neighbouring double above (+1) or below (-1) a positive finite x.
double next_double(double x, int direction) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  bits = direction > 0 ? bits + 1 : bits - 1;
  std::memcpy(&x, &bits, sizeof bits);
  return x;
}

// 10^exponent; for a negative exponent the quotient of 1 by the exact
// power, the nearest double to it.
double power_of_ten(int exponent) {
  double p = 1.0;
  for (int i = 0; i < std::abs(exponent); ++i) p *= 10.0;
  return exponent >= 0 ? p : 1.0 / p;
}

// v / (digit * 10^exponent), with the power of ten applied as an exact
// factor so that decimal values such as 0.3 / 0.1 come out as close as the
// double allows.
double in_steps(double v, int digit, int exponent) {
  return exponent >= 0 ? v / (digit * power_of_ten(exponent)) : v * power_of_ten(-exponent) / digit;
}

// The smallest double whose printed hundredths are at least h (h >= 1).
// The quotient (h - 0.5) / 100, rounded to the nearest double, is within
// half a unit of the exact value, and a unit times 100 moves the printed
// hundredths by more than half: so the answer is that double when it
// prints h or more, and otherwise the next double above it (below the
// exact value, or on it with h odd, where the tie rounds to h - 1).
double least_printing(std::uint64_t h) {
  const double x = (static_cast<double>(h) - 0.5) / 100.0;
  return round_hundredths(x) >= h ? x : next_double(x, +1);
}

// The column boundaries of a plot, stepped along: the hundredths per
// column, so that an estimate of a boundary is a product, not a quotient.
struct ColumnSteps {
  double hundredths_per_column = 0.0;
};

ColumnSteps column_steps(const Decimation& plot) {
  ColumnSteps steps;
  if (plot.columns_per_hundredth != 0.0) {
    steps.hundredths_per_column = 1.0 / plot.columns_per_hundredth;
  }
  return steps;
}

// The smallest abscissa that the table prints in a column after `column`;
// infinite when there is none.
double next_column_start(const Decimation& plot, const ColumnSteps& steps, std::size_t column) {
  if (column + 1 >= plot.columns.size() || plot.columns_per_hundredth == 0.0) return HUGE_VAL;
  // The estimate is off by a unit or two of the product's rounding, which
  // the column search below settles exactly.
  auto h = plot.first + static_cast<std::uint64_t>(ceil_to_integer(static_cast<double>(column + 1) *
                                                                   steps.hundredths_per_column));
  while (h > plot.first + 1 && column_of(plot, h - 1) > column) --h;
  while (column_of(plot, h) <= column) ++h;
  return least_printing(h);
}

// Where a run of points within one column leaves the abscissa and the
// column's extreme samples.
struct ColumnRun {
  double x;
  unsigned low;
  unsigned high;
};

// Takes the points from *i on while they stay in the column, that is while
// the abscissa is below `limit`; leaves *i at the first point past it (or at
// `due`). Never inlined: inside the loop that calls it, which also calls
// fread and the column search, GCC keeps the abscissa in memory, and the
// store and reload on every addition make a point cost three times as much.
[[gnu::noinline]] ColumnRun scan_run(const unsigned char* samples, std::size_t due, ColumnRun run,
                                     double limit, double step, std::size_t* i) {
  std::size_t k = *i;
  while (k < due && run.x < limit) {
    const unsigned sample = decode_fixed16(samples + 2 * k);
    run.low = sample < run.low ? sample : run.low;
    run.high = sample > run.high ? sample : run.high;
    run.x += step;
    ++k;
  }
  *i = k;
  return run;
}

}  // namespace

namespace {

// A round step of an axis, digit * 10^exponent, and the ticks at its
// multiples first to last.
struct TickStep {
  int digit = 0;
  int exponent = 0;
  long long first = 0;
  long long last = -1;  // none
};

// The smallest round step that gives at most `most_intervals` steps between
// the first and the last of its multiples in [low, high]; no ticks when
// there is none.
TickStep choose_step(double low, double high, int most_intervals) {
  TickStep none;
  if (!std::isfinite(low) || !std::isfinite(high) || !(high > low) || most_intervals < 1) {
    return none;
  }
  // The steps tried start one decade below the smallest that could do.
  const double least = (high - low) / most_intervals;
  if (!(least > 0)) return none;
  int exponent = 0;
  while (power_of_ten(exponent + 1) <= least) ++exponent;
  while (exponent > kLeastExponent && !(least >= power_of_ten(exponent))) --exponent;
  --exponent;
  for (;; ++exponent) {
    for (const int digit : kRoundDigits) {
      const double from = in_steps(low, digit, exponent);
      const double to = in_steps(high, digit, exponent);
      if (std::fabs(from) > kMostStepsFromZero || std::fabs(to) > kMostStepsFromZero) {
        return none;
      }
      const long long first = ceil_to_integer(from - tick_tolerance(from));
      const long long last = floor_to_integer(to + tick_tolerance(to));
      if (last - first > most_intervals) continue;
      return TickStep{digit, exponent, first, last};
    }
  }
}

// n * 10^exponent as the double nearest to it.
double scaled(long long n, int exponent) {
  return exponent >= 0 ? static_cast<double>(n) * power_of_ten(exponent)
                       : static_cast<double>(n) / power_of_ten(-exponent);
}

}  // namespace

std::vector<Tick> choose_ticks(double low, double high, int most_intervals) {
  const TickStep step = choose_step(low, high, most_intervals);
  std::vector<Tick> ticks;
  for (long long k = step.first; k <= step.last; ++k) {
    const long long n = k * step.digit;
    ticks.push_back(Tick{scaled(n, step.exponent), decimal_text(n, step.exponent)});
  }
  return ticks;
}

std::vector<Tick> choose_square_ticks(double top, int most_intervals) {
  const TickStep step = choose_step(0.0, top, most_intervals);
  std::vector<Tick> ticks;
  for (long long k = step.first; k <= step.last; ++k) {
    // The roots are at most a few steps from 0, so their squares are small.
    const long long n = k * step.digit;
    ticks.push_back(Tick{scaled(n * n, 2 * step.exponent), decimal_text(n * n, 2 * step.exponent)});
  }
  return ticks;
}

void start_decimation(std::uint64_t first, std::uint64_t last, std::size_t columns,
                      Decimation* plot) {
  plot->first = first;
  plot->last = last;
  plot->columns.assign(columns, PlotColumn{UINT32_MAX, 0});
  plot->columns_per_hundredth =
      last > first ? static_cast<double>(columns) / static_cast<double>(last - first) : 0.0;
  plot->points = 0;
  plot->maximum = 0;
}

Failure collect_plot(const IndexEntry& entry, std::uint64_t lines, std::FILE* data,
                     Decimation* plot) {
  // Left uninitialised and no larger than the scan needs.
  const std::size_t read_blocks = read_blocks_for(lines);
  const std::unique_ptr<unsigned char[]> buffer =
      allocate_array<unsigned char>(read_blocks * kBlockSize);
  if (!buffer) return make_failure(FailureKind::kNoMemory, entry.name);
  unsigned char* const input = buffer.get();
  const double step = entry.step;
  double x = entry.start;
  // The column the points go to, the abscissa where the next one starts, and
  // the lowest and highest sample so far in this column: the intensity grows
  // with the sample, so the extremes of the samples give those of the
  // intensities.
  const ColumnSteps steps = column_steps(*plot);
  std::size_t column = column_of(*plot, round_hundredths(x));
  double next_column_x = next_column_start(*plot, steps, column);
  unsigned low = UINT16_MAX;
  unsigned high = 0;
  std::uint64_t in_column = 0;

  std::uint64_t remaining = lines;
  Failure status;
  while (remaining > 0) {
    std::size_t due = 0;
    status = read_samples(data, entry.name, remaining, read_blocks, input, &due);
    if (!status.ok()) break;
    for (std::size_t i = 0; i < due;) {
      if (x >= next_column_x) {
        if (in_column > 0) {
          add_to_column(plot, column, line_intensity(static_cast<std::uint16_t>(low)),
                        line_intensity(static_cast<std::uint16_t>(high)), in_column);
        }
        low = UINT16_MAX;
        high = 0;
        in_column = 0;
        column = column_of(*plot, round_hundredths(x));
        next_column_x = next_column_start(*plot, steps, column);
      }
      const std::size_t run_start = i;
      const ColumnRun run = scan_run(input, due, ColumnRun{x, low, high}, next_column_x, step, &i);
      x = run.x;
      low = run.low;
      high = run.high;
      in_column += i - run_start;
    }
    remaining -= due;
  }
  if (in_column > 0) {
    add_to_column(plot, column, line_intensity(static_cast<std::uint16_t>(low)),
                  line_intensity(static_cast<std::uint16_t>(high)), in_column);
  }
  return status;
}

Decimation merged_columns(const Decimation& plot, std::size_t group) {
  Decimation merged;
  merged.first = plot.first;
  merged.last = plot.last;
  merged.columns_per_hundredth = plot.columns_per_hundredth / static_cast<double>(group);
  merged.points = plot.points;
  merged.maximum = plot.maximum;
  merged.columns.assign((plot.columns.size() + group - 1) / group, PlotColumn{UINT32_MAX, 0});
  for (std::size_t c = 0; c < plot.columns.size(); ++c) {
    PlotColumn& into = merged.columns[c / group];
    if (plot.columns[c].low < into.low) into.low = plot.columns[c].low;
    if (plot.columns[c].high > into.high) into.high = plot.columns[c].high;
  }
  return merged;
}

}  // namespace folva
