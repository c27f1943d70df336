/*
 * Wraps long double arithmetic and conversions so that a failure becomes a PrintError with the
 * dialog's message rather than a NaN or an infinity. The arithmetic passes its results through
 * checked, the 64-bit roundings through toInt64, and the narrower formats test their own range
 * after rounding. Field texts are parsed by the platform's converters, whose empty result is
 * turned into a message quoting the text.
 */
#include "print/extended_math.h"

#include <cfloat>
#include <cmath>

#include "platform/float_text.h"
#include "platform/str_to_int.h"
#include "print/print_error.h"

namespace tapestra::print {

namespace messages {
namespace {
std::string quoted(std::string_view text, std::string_view rest) {
  std::string s = "'";
  s += text;
  s += "' ";
  s += rest;
  return s;
}
}  // namespace
std::string notAnInteger(std::string_view text) {
  return quoted(text, "ist kein gültiger Integerwert");
}
std::string notAFloat(std::string_view text) {
  return quoted(text, "ist kein gültiger Gleitkommawert");
}
}  // namespace messages

namespace {

// Operands are always finite (texts cannot hold infinities), so a non-finite result is the
// processor's overflow or invalid-operation trap.
Extended checked(Extended result) {
  if (std::isnan(result)) throw PrintError(messages::kInvalidOperation);
  if (std::isinf(result)) throw PrintError(messages::kOverflow);
  return result;
}

constexpr Extended kTwoTo63 = 9223372036854775808.0L;

std::int64_t toInt64(Extended v) {
  // The negated form also rejects NaN, for which both comparisons are false. 2^63 is excluded
  // because the largest 64-bit integer is 2^63 - 1, while -2^63 is representable.
  if (!(v >= -kTwoTo63 && v < kTwoTo63)) throw PrintError(messages::kInvalidOperation);
  return static_cast<std::int64_t>(v);
}

}  // namespace

Extended divide(Extended a, Extended b) {
  // Handled before dividing, because checked would report the infinity of 5 / 0 as an overflow. 0
  // / 0 is an invalid operation instead.
  if (b == 0) {
    throw PrintError(a == 0 || std::isnan(a) ? messages::kInvalidOperation
                                             : messages::kDivisionByZero);
  }
  return checked(a / b);
}

Extended multiply(Extended a, Extended b) {
  return checked(a * b);
}
Extended add(Extended a, Extended b) {
  return checked(a + b);
}
Extended subtract(Extended a, Extended b) {
  return checked(a - b);
}

std::int64_t roundToInt64(Extended v) {
  // nearbyint follows the rounding mode, which is to nearest with ties to even.
  return toInt64(std::nearbyint(v));
}

std::int64_t truncToInt64(Extended v) {
  return toInt64(std::trunc(v));
}

int toInt32(std::int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) throw PrintError(messages::kInvalidOperation);
  return static_cast<int>(v);
}

float toSingle(Extended v) {
  checked(v);
  const float f = static_cast<float>(v);
  // A finite extended value can still be too large for a float: 1e39 becomes infinity here.
  if (std::isinf(f)) throw PrintError(messages::kOverflow);
  return f;
}

Real48 toReal48(Extended v) {
  checked(v);
  const auto r = Real48::fromExtended(v);
  // NaN and infinity are gone after checked, so an empty result can only mean too large an
  // exponent. 2e38 still fits single precision but fails here.
  if (!r) throw PrintError(messages::kOverflow);
  return *r;
}

std::int32_t integerValue(std::string_view text) {
  const auto v = strToInt(text);
  if (!v) throw PrintError(messages::notAnInteger(text));
  return *v;
}

Extended floatValue(std::string_view text, std::string_view separator) {
  const auto v = textToFloat(text, separator);
  if (!v) throw PrintError(messages::notAFloat(text));
  return *v;
}

}  // namespace tapestra::print
