#pragma once
// The platform's texts of real numbers: the shortest general form with at most 15 significant
// digits, and the reading of such texts back into extended precision. The decimal separator is
// the caller's (the user's locale); '.' when none is given.

#include <optional>
#include <string>
#include <string_view>

namespace tapestra {

// Fixed notation for magnitudes from 0.0001 up to 15 integer digits, otherwise one digit, the
// other digits after the separator, "E" and the exponent without leading zeros ("9E-5",
// "1.5E20"). Trailing zeros are dropped; 0 (also -0) is "0". Infinities and NaN read "INF",
// "-INF" and "NAN".
std::string floatToText(long double value, std::string_view separator = ".");

// Optional blanks, an optional sign, digits with at most one separator (at least one digit),
// an optional exponent ("E" or "e", optional sign, digits), optional blanks, and nothing else.
// Returns nothing for any other text and for values beyond the extended range.
std::optional<long double> textToFloat(std::string_view text, std::string_view separator = ".");

// A separator usable by both functions: not empty and free of digits, signs, blanks and "E";
// anything else falls back to ".".
std::string usableSeparator(std::string_view separator);

}  // namespace tapestra
