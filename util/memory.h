// The one rule for memory whose size the input or the thread count sets
// (a scan's buffers, the catalogue's records): it is asked for without
// ending the program when it is refused (a limit such as `ulimit -v`), so
// that the caller can fall back to less (fewer threads) or report a
// Failure of kind kNoMemory, and an older table stays as it was.
#ifndef FOLVA_UTIL_MEMORY_H_
#define FOLVA_UTIL_MEMORY_H_

#include <cstddef>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace folva {

// The last defence, for the memory that no caller asks for without ending
// the program (a name's string, a small vector): a reserve, set aside at
// the start, is given back when such an allocation is refused, and
// std::bad_alloc thrown, which the conversion of an entry turns into its
// kNoMemory failure (convert_entry) and main into kNoMemoryToRun; those
// call restore_memory_reserve. When the reserve is spent and cannot be had
// again, the run ends at once with status 1: every temporary file is
// removed (no older table is lost), and `sink` gets the entry's kNoMemory
// sentence (the entry this thread converts, see ConvertingEntry; its name
// shown as --list shows it when `printable_names`) or kNoMemoryToRun.
// False when not even the reserve can be had: the caller ends the run.
bool install_memory_guard(std::FILE* sink, const char* eol, bool printable_names);
void restore_memory_reserve();

// Where the guard may throw: inside a MemoryCatch (which the code that
// catches std::bad_alloc sets up first) and while no thread started within
// it runs, since an exception must never unwind past a running
// std::thread. Anywhere else a refused allocation ends the run at once.
struct MemoryCatch {
  MemoryCatch();
  ~MemoryCatch();
  MemoryCatch(const MemoryCatch&) = delete;
  MemoryCatch& operator=(const MemoryCatch&) = delete;
  int outer;
};

// Counts the threads this thread has started and not yet joined (start_threads
// and join_threads).
void note_threads_started(unsigned count);
void note_threads_joined(unsigned count);

// While it lives, the entry this thread converts, for the guard's message.
struct ConvertingEntry {
  explicit ConvertingEntry(const std::string& name);
  ~ConvertingEntry();
  ConvertingEntry(const ConvertingEntry&) = delete;
  ConvertingEntry& operator=(const ConvertingEntry&) = delete;
  const std::string* before;
};

// An array of `count` values, left uninitialised for plain types (only the
// pages written to become resident); empty when the memory is refused or
// the size does not fit in a size_t.
template <typename T>
std::unique_ptr<T[]> allocate_array(std::size_t count) {
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// Runs `grow`, a call that makes a standard container larger; false when
// the memory is refused. The standard containers report a refusal only by
// throwing: this is where it is caught and becomes a value.
template <typename Grow>
bool grow_values(Grow grow) {
  const MemoryCatch catching;
  try {
    grow();
  } catch (const std::bad_alloc&) {
    restore_memory_reserve();
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// Resizes *values to `count` values; false, with *values as it was, when
// the memory is refused.
template <typename T>
bool resize_values(std::vector<T>* values, std::size_t count) {
  return grow_values([&] { values->resize(count); });
}

// Reserves room for `count` values in *values; false when it is refused.
template <typename T>
bool reserve_values(std::vector<T>* values, std::size_t count) {
  return grow_values([&] { values->reserve(count); });
}

}  // namespace folva

#endif  // FOLVA_UTIL_MEMORY_H_
