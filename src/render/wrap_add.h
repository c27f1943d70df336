#pragma once
// The render state's counters are 32-bit values that wrap around, as on the original platform.

#include <cstdint>

namespace tapestra::render {

inline std::int32_t wrapAdd(std::int32_t a, std::int64_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(static_cast<std::uint64_t>(b)));
}

}  // namespace tapestra::render
