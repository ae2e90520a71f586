#include "run/entry_ranges.h"

#include "util/sentences.h"

namespace folva {
namespace {

// The smallest number from `n` on that no earlier range has taken, in the
// chain `next` (next[n] == n: n is free), shortening the chain as it goes.
long next_free(std::vector<long>* next, long n) {
  long free = n;
  while ((*next)[static_cast<std::size_t>(free)] != free) {
    free = (*next)[static_cast<std::size_t>(free)];
  }
  while (n != free) {
    const long after = (*next)[static_cast<std::size_t>(n)];
    (*next)[static_cast<std::size_t>(n)] = free;
    n = after;
  }
  return free;
}

}  // namespace

bool resolve_entries(const std::vector<EntryRange>& ranges, long entries, std::vector<int>* numbers,
                     std::string* error) {
  numbers->clear();
  const auto count = static_cast<std::uint64_t>(entries < 0 ? 0 : entries);
  for (const EntryRange& range : ranges) {
    if (range.last > count) {
      *error = sentence_text(count == 1 ? Sentence::kBeyondOneEntry : Sentence::kBeyondEntries,
                             {range.text, std::to_string(count)});
      return false;
    }
  }
  if (ranges.empty()) {
    for (long n = 1; n <= entries; ++n) numbers->push_back(static_cast<int>(n));
    return true;
  }
  // Each number is visited once however many ranges name it: a chain of
  // free numbers (with one past the last as its end) skips the taken ones.
  std::vector<long> next(static_cast<std::size_t>(count) + 2);
  for (std::size_t n = 0; n < next.size(); ++n) next[n] = static_cast<long>(n);
  for (const EntryRange& range : ranges) {
    const auto last = static_cast<long>(range.last);
    for (long n = next_free(&next, static_cast<long>(range.first)); n <= last;
         n = next_free(&next, n + 1)) {
      numbers->push_back(static_cast<int>(n));
      next[static_cast<std::size_t>(n)] = n + 1;
    }
  }
  return true;
}

}  // namespace folva
