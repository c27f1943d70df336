#pragma once
// Sizes given on the command line as "WxH".

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "platform/geometry.h"

namespace tapestra::cli {

// "WxH", each side decimal digits within 1..maxSide.
inline std::optional<Size> parseSize(const std::string& text, int maxSide) {
  const auto side = [maxSide](const std::string& t) -> std::optional<int> {
    if (t.empty() || t.size() > 9) return std::nullopt;
    if (!std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); }))
      return std::nullopt;
    const int v = std::stoi(t);
    if (v < 1 || v > maxSide) return std::nullopt;
    return v;
  };
  const auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  const auto w = side(text.substr(0, x));
  const auto h = side(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return Size{*w, *h};
}

// The check of a "WxH" option: the message for a value that is not one.
inline auto sizeCheck(int maxSide) {
  return [maxSide](const std::string& text) -> std::string {
    if (parseSize(text, maxSide)) return {};
    return "wants WxH with sides 1.." + std::to_string(maxSide) + ", not \"" + text + "\"";
  };
}

// The range of the window's cell-size controls.
inline constexpr int kMaxCellSide = 5000;

}  // namespace tapestra::cli
