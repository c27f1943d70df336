/*
 * Parses the text in one forward pass over blanks, sign, base mark and digits, accumulating in 64
 * bits so that the range can be tested after each digit.
 */
#include "platform/str_to_int.h"

namespace tapestra {

std::optional<std::int32_t> strToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // Text that is empty or ends after the blanks, sign or "$" has no digits and fails.
  if (i == text.size()) return std::nullopt;
  // The magnitude may reach 2^31 for the negative limit.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * base + digit;
    // Testing inside the loop keeps value at 2^31 or less, so the next multiplication by 16 cannot
    // overflow 64 bits however long the text is.
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace tapestra
