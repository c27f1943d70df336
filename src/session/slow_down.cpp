/*
 * Unreadable text becomes 0 before the sign test, so only negatives give no value.
 */
#include "session/slow_down.h"

#include "platform/str_to_int.h"

namespace tapestra::session {

std::optional<int> parseSlowDown(std::string_view text) {
  const int v = strToInt(text).value_or(0);
  if (v < 0) return std::nullopt;
  return v;
}

}  // namespace tapestra::session
