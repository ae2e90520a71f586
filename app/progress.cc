/*
 * Draws and erases a one-line status display on standard error. with_progress hooks it into a
 * batch: the tick callback runs tick_progress, which decides whether a redraw is due and has
 * progress_line build the text, and before_line runs clear_progress so that other output does not
 * run into the line. Progress carries the state between these calls, above all the drawn width,
 * which redrawing and erasing both need. The caller clears the line once more when the run ends.
 */
#include "app/progress.h"

#include <cstdio>

#include "platform/platform.h"

namespace folva {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kQuietStart{500};
constexpr std::chrono::milliseconds kRedraw{100};
constexpr double kMegabyte = 1e6;

std::string seconds_text(double seconds) {
  // Adding 0.5 rounds to the nearest second: 59.6 becomes 60 and shows as "1:00", 3661 as
  // "1:01:01".
  const auto whole = static_cast<unsigned long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lu:%02lu:%02lu", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lu:%02lu", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

Progress begin_progress(bool terminal, const RunTotals* totals) {
  Progress progress;
  progress.terminal = terminal;
  progress.start = Clock::now();
  progress.totals = totals;
  return progress;
}

std::string progress_line(const BatchTally& done, const RunTotals& totals, double seconds) {
  // Read once, so that the line does not show one total without the other when the counting thread
  // sets it meanwhile.
  const bool known = totals.known.load();
  // Counted in files: an entry written in several formats is as many
  // tables, told (written or failed) together.
  const unsigned long per_entry = done.tables_per_entry;
  const unsigned long entries = totals.entries.load() * per_entry;
  const unsigned long told = (done.converted + done.failed) * per_entry;
  const double megabytes = static_cast<double>(done.bytes) / kMegabyte;
  const double rate = seconds > 0 ? megabytes / seconds : 0;
  std::string line = "folva: " + std::to_string(done.catalogues_told);
  if (known) line += "/" + std::to_string(totals.catalogues.load());
  line += " catalogues, " + std::to_string(told);
  if (known) line += "/" + std::to_string(entries);
  char figures[64];
  std::snprintf(figures, sizeof figures, " tables, %.1f MB, %.1f MB/s", megabytes, rate);
  line += figures;
  // told > 0 guards the division, and entries >= told keeps the unsigned difference from wrapping.
  // With 20 of 80 tables told after 30 s, 30 * 60 / 20 gives 90 s, shown as "1:30 left".
  if (known && told > 0 && entries >= told) {
    const double left = seconds * static_cast<double>(entries - told) / static_cast<double>(told);
    line += ", " + seconds_text(left) + " left";
  }
  return line;
}

bool tick_progress(Progress* progress, const BatchTally& done) {
  if (!progress->terminal) return false;
  const Clock::time_point now = Clock::now();
  bool first = false;
  // drawn_at is unset before the first draw, so the wait is measured from start until begun is
  // true.
  if (!progress->begun) {
    if (now - progress->start < kQuietStart) return false;
    progress->begun = true;
    first = true;
  } else if (now - progress->drawn_at < kRedraw) {
    return false;
  }
  static const RunTotals kUnknown;
  const double seconds = std::chrono::duration<double>(now - progress->start).count();
  const std::string line =
      progress_line(done, progress->totals != nullptr ? *progress->totals : kUnknown, seconds);
  // Drawn over the older line from its start; spaces cover what was longer.
  std::string shown = "\r" + line;
  // After a line of 60 characters, one of 57 gets 3 spaces; after clear_progress drawn is 0 and
  // nothing is padded.
  if (line.size() < progress->drawn) shown.append(progress->drawn - line.size(), ' ');
  std::fputs(shown.c_str(), stderr);
  std::fflush(stderr);
  progress->drawn = line.size();
  progress->drawn_at = now;
  return first;
}

void clear_progress(Progress* progress) {
  if (progress->drawn == 0) return;
  std::fputs(("\r" + std::string(progress->drawn, ' ') + "\r").c_str(), stderr);
  std::fflush(stderr);
  progress->drawn = 0;
}

BatchOptions with_progress(const BatchOptions& options, Progress* progress,
                           const std::function<void()>& first_drawn) {
  BatchOptions shown = options;
  if (!progress->terminal) return shown;
  // Holds the pointer, so *progress must outlive the options returned; first_drawn is copied.
  shown.tick = [progress, first_drawn](const BatchTally& done) {
    if (tick_progress(progress, done) && first_drawn) first_drawn();
  };
  const bool output_on_terminal = stdout_is_console();
  shown.before_line = [progress, output_on_terminal](bool to_stdout) {
    // Lines going to a redirected standard output do not touch the terminal, so the status line
    // may stay.
    if (!to_stdout || output_on_terminal) clear_progress(progress);
  };
  return shown;
}

}  // namespace folva
