/*
 * Hashes the bytes in order; empty input returns the seed.
 */
#include "platform/core/fnv1a.h"

namespace qv {

std::uint32_t fnv1a32(QByteArrayView bytes, std::uint32_t seed) {
  constexpr std::uint32_t kPrime = 16777619u;
  std::uint32_t hash = seed;
  for (const char byte : bytes) {
    // Unsigned, or bytes from 0x80 up would sign-extend into the high bits.
    hash ^= std::uint8_t(byte);
    hash *= kPrime;
  }
  return hash;
}

}  // namespace qv
