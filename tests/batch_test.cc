// The batch's telling of catalogues: a catalogue counts as told (as the
// status line shows it) once its last entry is told, not when it is taken,
// however many of its entries the window holds.
#include "run/batch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "tests/harness.h"

namespace {

using folva_test::index_bytes;
using folva_test::ramp;
using folva_test::sample_bytes;
using folva_test::ScratchDir;
using folva_test::StoredEntry;
using folva_test::write_file;

// A catalogue of `count` entries of five lines in `dir`.
void write_catalogue(const ScratchDir& dir, int count) {
  std::vector<StoredEntry> entries;
  for (int i = 1; i <= count; ++i) {
    const std::string name = "E" + std::to_string(i);
    entries.push_back({name, 10000, 10100, 20});
    write_file(dir.path / name, sample_bytes(ramp(5)));
  }
  write_file(dir.path / "INDEX", index_bytes(entries));
}

TEST(Batch, ACatalogueIsToldOnceItsLastEntryIs) {
  // Longer than the window of jobs of one worker (256), then a short one.
  constexpr int kLong = 600;
  constexpr int kShort = 2;
  ScratchDir first;
  ScratchDir second;
  write_catalogue(first, kLong);
  write_catalogue(second, kShort);
  const std::vector<std::string> dirs = {first.path.string(), second.path.string()};
  std::size_t handed = 0;
  const auto next = [&](folva::CatalogueWork* work) {
    if (handed == dirs.size()) return false;
    auto catalogue = std::make_shared<folva::Catalogue>();
    catalogue->place.directory = dirs[handed];
    catalogue->place.output_directory = dirs[handed];
    EXPECT_TRUE(folva::read_catalogue(catalogue.get()).ok());
    for (long n = 1; n <= catalogue->entries; ++n) work->numbers.push_back(static_cast<int>(n));
    work->catalogue = std::move(catalogue);
    ++handed;
    return true;
  };
  std::vector<std::pair<unsigned long, unsigned long>> ticks;  // catalogues told, entries told
  folva::BatchOptions options;
  options.quiet = true;
  options.tick = [&](const folva::BatchTally& tally) {
    ticks.emplace_back(tally.catalogues_told, tally.converted + tally.failed);
  };
  for (const unsigned workers : {0u, 4u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    ticks.clear();
    handed = 0;
    folva::BatchTally tally;
    folva::convert_catalogues(next, workers, options, &tally);
    EXPECT_EQ(tally.converted, static_cast<unsigned long>(kLong + kShort));
    EXPECT_EQ(tally.catalogues, 2u);
    EXPECT_EQ(tally.catalogues_told, 2u);
    for (const auto& [catalogues, entries] : ticks) {
      const unsigned long done = entries >= kLong + kShort ? 2 : entries >= kLong ? 1 : 0;
      EXPECT_EQ(catalogues, done) << entries << " entries told";
    }
  }
}

}  // namespace
