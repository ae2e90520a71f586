// An entry's abscissas as the classic conversion adds them up in doubles:
// how many lines a range gives, and runs of additions made at once; and
// the exact abscissas' count of points.
#ifndef FOLVA_CONVERT_ABSCISSA_H_
#define FOLVA_CONVERT_ABSCISSA_H_

#include <cstdint>

#include "catalogue/index_format.h"

namespace folva {

// Adds `step` to *x up to n times, each sum rounded to double exactly as the
// conversion adds them one by one, stopping once x reaches `limit` or when an
// addition would not move x. Returns the number of additions made. Runs of
// additions within one binade are made at once, so the cost grows with the
// binades crossed, not with n.
std::uint64_t advance_abscissa(double* x, double step, double limit, std::uint64_t n);

// The binade [*low, *high) (two powers of two) in which `step`, positive and
// finite, lies exactly halfway between two units: the one binade where sums
// x + step round to even, so depend on x, and advance_abscissa adds one by
// one.
void halfway_binade(double step, double* low, double* high);

// How many lines an entry's range gives: the values start, start + step,
// ... (each sum rounded to double) that are below end - 0.00001. False when
// the range is not empty and the additions never move x (a step of 0).
bool count_lines(const IndexEntry& entry, std::uint64_t* lines);

// How many points an entry's range holds on the exact abscissas
// start + k*step, counted in the stored thousandths with integers alone:
// those below end. False when the range is not empty and the step is 0.
// Unlike count_lines, no sum drifts, so a range of millions of points can
// give one point more or less than the classic table's lines.
bool count_exact_points(const IndexEntry& entry, std::uint64_t* points);

// An upper bound of the size of a table of `lines` lines of the entry: each
// line as wide as its abscissa's integer part and any intensity can make it.
std::uint64_t table_size_bound(const IndexEntry& entry, std::uint64_t lines);

}  // namespace folva

#endif  // FOLVA_CONVERT_ABSCISSA_H_
