#pragma once
// The platform's conversion of text to a signed 32-bit integer: leading blanks, an optional
// sign, then decimal digits or "$" and hexadecimal digits, up to the end of the text, within
// the 32-bit signed range. Anything else fails.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tapestra {

std::optional<std::int32_t> strToInt(std::string_view text);

}  // namespace tapestra
