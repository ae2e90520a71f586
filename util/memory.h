// The one rule for memory whose size the input or the thread count sets
// (a scan's buffers, the catalogue's records): it is asked for without
// ending the program when it is refused (a limit such as `ulimit -v`), so
// that the caller can fall back to less (fewer threads) or report a
// Failure of kind kNoMemory, and an older table stays as it was.
#ifndef FOLVA_UTIL_MEMORY_H_
#define FOLVA_UTIL_MEMORY_H_

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace folva {

// An array of `count` values, left uninitialised for plain types (only the
// pages written to become resident); empty when the memory is refused or
// the size does not fit in a size_t.
template <typename T>
std::unique_ptr<T[]> allocate_array(std::size_t count) {
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// Resizes *values to `count` values; false, with *values as it was, when
// the memory is refused. The standard containers report a refusal only by
// throwing: this is where it is caught and becomes a value.
template <typename T>
bool resize_values(std::vector<T>* values, std::size_t count) {
  try {
    values->resize(count);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// Reserves room for `count` values in *values; false when it is refused.
template <typename T>
bool reserve_values(std::vector<T>* values, std::size_t count) {
  try {
    values->reserve(count);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

}  // namespace folva

#endif  // FOLVA_UTIL_MEMORY_H_
