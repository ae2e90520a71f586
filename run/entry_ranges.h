// The entries that ENTRY arguments name: a number N or a range N-M of
// them, as given, and the entry numbers they name once the catalogue's
// size is known.
#ifndef FOLVA_RUN_ENTRY_RANGES_H_
#define FOLVA_RUN_ENTRY_RANGES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace folva {

// One ENTRY argument, N or N-M. A number too large for 64 bits is held as
// the largest value, which is beyond every catalogue; `text` is the
// argument as given, for messages.
struct EntryRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::string text;
};

// The entry numbers that `ranges` name in a catalogue of `entries`
// entries, in the order given, each once however often it is named. An
// empty list names every entry. Returns false with the message in *error
// when a number lies beyond the catalogue. Works in memory proportional to
// the catalogue, whatever the ranges span.
bool resolve_entries(const std::vector<EntryRange>& ranges, long entries, std::vector<int>* numbers,
                     std::string* error);

}  // namespace folva

#endif  // FOLVA_RUN_ENTRY_RANGES_H_
