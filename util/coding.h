// Fixed-width little-endian integers as INDEX and the data files store them.
#ifndef FOLVA_UTIL_CODING_H_
#define FOLVA_UTIL_CODING_H_

#include <cstdint>

namespace folva {

// Little-endian unsigned 16-bit value at p.
inline std::uint16_t decode_fixed16(const unsigned char* p) {
  return static_cast<std::uint16_t>(static_cast<unsigned>(p[0]) |
                                    (static_cast<unsigned>(p[1]) << 8));
}

}  // namespace folva

#endif  // FOLVA_UTIL_CODING_H_
