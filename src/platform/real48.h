#pragma once
// The 6-byte real: 1 sign bit, an 8-bit exponent with bias 129 (0 means the value 0) and 39
// stored fraction bits below an implied leading 1, so 40 significant bits in all.

#include <array>
#include <cstdint>
#include <optional>

namespace tapestra {

class Real48 {
 public:
  // Zero.
  Real48() = default;

  // Rounds to 40 significant bits, a remainder of half a unit or more away from zero. Magnitudes
  // below 2^-128 become 0. Returns nothing when the value needs an exponent above 255 (about
  // 1.7e38 and more) or is not a number.
  static std::optional<Real48> fromExtended(long double value);
  // Exactly the stored value.
  long double toExtended() const;

  // The six bytes as the format lays them out: exponent first, then the fraction from its lowest
  // byte up, the sign in the top bit of the last byte.
  std::array<std::uint8_t, 6> bytes() const;
  static Real48 fromBytes(const std::array<std::uint8_t, 6>& bytes);

  // Largest finite value of the format.
  static long double maxValue();

  friend bool operator==(const Real48&, const Real48&) = default;

 private:
  std::uint8_t exponent_ = 0;
  bool negative_ = false;
  std::uint64_t fraction_ = 0;  // the 39 stored bits
};

}  // namespace tapestra
