/*
 * Converts long double values to and from the 6-byte real, and that real to and from its byte
 * layout. Both sides share one normal form: the leading 1 of the 40-bit significand is not stored,
 * and zero has exponent, sign and fraction all clear. fromExtended and fromBytes establish this
 * form; toExtended and bytes rely on it.
 */
#include "platform/real48.h"

#include <cmath>

namespace tapestra {

namespace {

constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr std::uint64_t kFractionMask = (std::uint64_t(1) << kFractionBits) - 1;

}  // namespace

std::optional<Real48> Real48::fromExtended(long double value) {
  if (std::isnan(value) || std::isinf(value)) return std::nullopt;
  const bool negative = std::signbit(value);
  const long double magnitude = std::fabs(value);
  // 2^-128 itself gives e = -127 and so exponent 1, the smallest for a nonzero value; anything
  // less would need the 0 that marks zero. A tiny negative value loses its sign here.
  if (magnitude < std::ldexp(1.0L, -128)) return Real48{};

  int e = 0;
  const long double m = std::frexp(magnitude, &e);  // magnitude = m * 2^e, 0.5 <= m < 1
  // The extended significand has 64 bits, so this is an exact integer with its top bit set.
  const auto bits = static_cast<std::uint64_t>(std::ldexp(m, 64));
  std::uint64_t mantissa = bits >> 24;  // 40 significant bits
  if ((bits & 0xFFFFFFu) >= 0x800000u) ++mantissa;
  int exponent = e + 128;  // m * 2^e = 1.f * 2^(e - 1) = 1.f * 2^(exponent - 129)
  // Rounding up an all-ones significand carries into bit 40. A value just below 2 has exponent
  // 129; the carry turns it into 2^39 with exponent 130, exactly 2.
  if (mantissa >> 40) {
    mantissa >>= 1;
    ++exponent;
  }
  if (exponent > 255) return std::nullopt;

  Real48 r;
  r.exponent_ = static_cast<std::uint8_t>(exponent);
  r.negative_ = negative;
  r.fraction_ = mantissa & kFractionMask;
  return r;
}

long double Real48::toExtended() const {
  if (exponent_ == 0) return 0.0L;
  const std::uint64_t mantissa = fraction_ | (std::uint64_t(1) << kFractionBits);
  const long double v =
      std::ldexp(static_cast<long double>(mantissa), int(exponent_) - kBias - kFractionBits);
  return negative_ ? -v : v;
}

std::array<std::uint8_t, 6> Real48::bytes() const {
  std::array<std::uint8_t, 6> b{};
  b[0] = exponent_;
  for (int i = 0; i < 5; ++i) b[1 + i] = std::uint8_t(fraction_ >> (8 * i));
  // The fraction stays below 2^39, so it fills only the low seven bits of the last byte and leaves
  // the top one free.
  if (negative_) b[5] |= 0x80;
  return b;
}

Real48 Real48::fromBytes(const std::array<std::uint8_t, 6>& b) {
  Real48 r;
  r.exponent_ = b[0];
  std::uint64_t f = 0;
  for (int i = 0; i < 5; ++i) f |= std::uint64_t(b[1 + i]) << (8 * i);
  r.negative_ = (b[5] & 0x80) != 0;
  r.fraction_ = f & kFractionMask;
  // Exponent 0 is the value 0, whatever the other bits say.
  if (r.exponent_ == 0) {
    // Clearing the rest makes every encoding of zero compare equal under the memberwise
    // operator==.
    r.negative_ = false;
    r.fraction_ = 0;
  }
  return r;
}

long double Real48::maxValue() {
  return std::ldexp(static_cast<long double>((std::uint64_t(1) << 40) - 1), 255 - kBias - 39);
}

}  // namespace tapestra
