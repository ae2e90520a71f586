// The status line's text (progress_line): the catalogues and tables told
// (as files: each entry's formats), of how many once the totals are known,
// the megabytes and the rate, and the time left, in minutes or hours, only
// once something is told and the totals are known and not behind.
#include "app/progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "run/batch.h"

namespace {

struct ProgressCase {
  const char* what;
  unsigned long catalogues_told;
  unsigned long converted;
  unsigned long failed;
  std::uint64_t bytes;
  bool known;  // the totals below are complete
  unsigned long catalogues;
  unsigned long entries;
  double seconds;
  const char* line;
  unsigned long formats = 1;  // tables written for each entry
};

TEST(Progress, TheLineOfWhatIsDone) {
  const ProgressCase cases[] = {
      {"nothing yet, at once", 0, 0, 0, 0, false, 0, 0, 0,
       "folva: 0 catalogues, 0 tables, 0.0 MB, 0.0 MB/s"},
      {"totals still counted", 3, 10, 2, 25000000, false, 7, 90, 10,
       "folva: 3 catalogues, 12 tables, 25.0 MB, 2.5 MB/s"},
      {"totals known", 3, 10, 2, 25000000, true, 5, 48, 10,
       "folva: 3/5 catalogues, 12/48 tables, 25.0 MB, 2.5 MB/s, 0:30 left"},
      {"failed tables count as told", 1, 0, 4, 0, true, 2, 8, 2,
       "folva: 1/2 catalogues, 4/8 tables, 0.0 MB, 0.0 MB/s, 0:02 left"},
      {"totals known, nothing told", 0, 0, 0, 0, true, 2, 100, 1,
       "folva: 0/2 catalogues, 0/100 tables, 0.0 MB, 0.0 MB/s"},
      {"all told", 2, 100, 0, 1234567, true, 2, 100, 4,
       "folva: 2/2 catalogues, 100/100 tables, 1.2 MB, 0.3 MB/s, 0:00 left"},
      {"more told than the totals", 1, 7, 0, 0, true, 1, 5, 3,
       "folva: 1/1 catalogues, 7/5 tables, 0.0 MB, 0.0 MB/s"},
      {"half a second rounds up", 0, 2, 0, 500000, true, 1, 3, 119,
       "folva: 0/1 catalogues, 2/3 tables, 0.5 MB, 0.0 MB/s, 1:00 left"},
      {"an hour, rounded", 0, 1, 0, 0, true, 1, 2, 3599.5,
       "folva: 0/1 catalogues, 1/2 tables, 0.0 MB, 0.0 MB/s, 1:00:00 left"},
      {"hours left", 0, 1, 0, 0, true, 4, 1000, 20,
       "folva: 0/4 catalogues, 1/1000 tables, 0.0 MB, 0.0 MB/s, 5:33:00 left"},
      {"gigabytes", 40, 65534, 1, 3500000000u, true, 40, 65535, 7,
       "folva: 40/40 catalogues, 65535/65535 tables, 3500.0 MB, 500.0 MB/s, 0:00 left"},
      {"four formats: four files an entry", 3, 10, 2, 25000000, true, 5, 48, 10,
       "folva: 3/5 catalogues, 48/192 tables, 25.0 MB, 2.5 MB/s, 0:30 left", 4},
      {"four formats, totals still counted", 1, 5, 0, 0, false, 2, 9, 1,
       "folva: 1 catalogues, 20 tables, 0.0 MB, 0.0 MB/s", 4},
      {"four formats, all told", 2, 5000, 0, 0, true, 2, 5000, 8,
       "folva: 2/2 catalogues, 20000/20000 tables, 0.0 MB, 0.0 MB/s, 0:00 left", 4},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.what);
    folva::BatchTally done;
    done.catalogues = c.catalogues_told;
    done.catalogues_told = c.catalogues_told;
    done.entries = c.converted + c.failed;
    done.converted = c.converted;
    done.failed = c.failed;
    done.bytes = c.bytes;
    done.tables_per_entry = c.formats;
    folva::RunTotals totals;
    totals.catalogues = c.catalogues;
    totals.entries = c.entries;
    totals.known = c.known;
    EXPECT_EQ(folva::progress_line(done, totals, c.seconds), c.line);
  }
}

}  // namespace
