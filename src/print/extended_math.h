#pragma once
// The floating-point rules of the print dialog: extended (x87, 64-bit significand) arithmetic
// that raises PrintError where the processor would trap (division by zero, overflow, invalid
// operation), conversions of the field texts, and the roundings into integers, single
// precision and the 6-byte real.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/real48.h"

namespace tapestra::print {

using Extended = long double;

Extended divide(Extended a, Extended b);  // x / 0 and 0 / 0 fail
Extended multiply(Extended a, Extended b);
Extended add(Extended a, Extended b);
Extended subtract(Extended a, Extended b);

// Nearest integer, halves to the even neighbour; fails outside the 64-bit range.
std::int64_t roundToInt64(Extended v);
// Toward zero; fails outside the 64-bit range.
std::int64_t truncToInt64(Extended v);
// Narrows a 64-bit result to the 32-bit coordinates of a device; fails outside their range.
int toInt32(std::int64_t v);
// Rounds to single precision; fails where the value exceeds its range.
float toSingle(Extended v);
// Rounds into the 6-byte real; fails with the overflow message beyond its range.
Real48 toReal48(Extended v);

// The value of an integer field ("'%s' ist kein gültiger Integerwert" otherwise).
std::int32_t integerValue(std::string_view text);
// The value of a real-number field in the given separator's notation.
Extended floatValue(std::string_view text, std::string_view separator);

}  // namespace tapestra::print
