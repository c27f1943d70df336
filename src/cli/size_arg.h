#pragma once
// Sizes given on the command line as "WxH".

#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/str_to_int.h"

namespace tapestra::cli {

// "WxH", each side read as the platform reads an integer and within 1..maxSide.
inline std::optional<Size> parseSize(const std::string& text, int maxSide) {
  const auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  const auto w = strToInt(text.substr(0, x));
  const auto h = strToInt(text.substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1 || *w > maxSide || *h > maxSide) return std::nullopt;
  return Size{*w, *h};
}

}  // namespace tapestra::cli
