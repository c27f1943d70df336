#pragma once
// Whether two pictures show the same colours pixel for pixel, the unused top byte of a Device
// pixel left out (a picture read back from a file may fill it differently).

#include "platform/bitmap.h"
#include "platform/color.h"

namespace tapestra::testing {

inline bool sameColours(const Bitmap& a, const Bitmap& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (colorOnly(a.pixel(x, y)) != colorOnly(b.pixel(x, y))) return false;
  return true;
}

}  // namespace tapestra::testing
