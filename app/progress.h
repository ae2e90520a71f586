// The status line of a long run on a terminal: when standard error is a
// terminal and the run has gone on for half a second, one line there of
// the catalogues and table files done (of how many, once that is known), the
// megabytes written, the rate and the time left, redrawn at most ten times
// a second and erased at the end. Nothing at all when standard error is
// not a terminal, so that logs stay clean.
#ifndef FOLVA_APP_PROGRESS_H_
#define FOLVA_APP_PROGRESS_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "run/batch.h"

namespace folva {

struct Progress {
  bool terminal = false;  // standard error is a terminal
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point drawn_at;
  std::size_t drawn = 0;  // the width of the line on the terminal; 0: none
  bool begun = false;     // the half second has passed
  const RunTotals* totals = nullptr;
};

// Starts the clock of a run; `terminal` says whether standard error is one.
Progress begin_progress(bool terminal, const RunTotals* totals);

// The line for what is done so far after `seconds`, without a line end;
// tables are counted as files, done.tables_per_entry for each entry.
std::string progress_line(const BatchTally& done, const RunTotals& totals, double seconds);

// Draws the line when it is due. Returns true the first time the half
// second has passed (the caller may then start counting the totals).
bool tick_progress(Progress* progress, const BatchTally& done);

// Erases the line, if one is shown, so that other output starts at the
// beginning of a clean line; the next tick draws it again.
void clear_progress(Progress* progress);

// `options` with the status line drawn at each tick (`first_drawn` called
// when it first is) and erased before each line printed on standard error,
// and on standard output when that is a terminal too.
BatchOptions with_progress(const BatchOptions& options, Progress* progress,
                           const std::function<void()>& first_drawn);

}  // namespace folva

#endif  // FOLVA_APP_PROGRESS_H_
