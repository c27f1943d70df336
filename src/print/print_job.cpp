#include "print/print_job.h"

#include <exception>

#include "print/extended_math.h"
#include "print/print_error.h"

namespace tapestra::print {

namespace {

using E = Extended;

Rect computeRectangle(float W, float H, float R, Size page, bool max, bool center) {
  const E PW = page.width;
  const E PH = page.height;
  // Compared in extended, as the integers and singles meet on the processor.
  if (E(W) < PW && E(H) < PH && max) {
    if (E(W) >= E(H)) {
      W = toSingle(PW);
      H = toSingle(divide(W, R));
    } else {
      H = toSingle(PH);
      W = toSingle(multiply(H, R));
    }
  }
  if (E(W) > PW || E(H) > PH) {
    if (E(W) > PW) {
      W = toSingle(PW);
      H = toSingle(divide(W, R));
    }
    if (E(H) > PH) {
      H = toSingle(PH);
      W = toSingle(multiply(H, R));
    }
  }
  int left = 0;
  int top = 0;
  if (center) {
    left = toInt32(roundToInt64(multiply(subtract(PW, W), 0.5L)));
    top = toInt32(roundToInt64(multiply(subtract(PH, H), 0.5L)));
  }
  return Rect{left, top, toInt32(truncToInt64(add(left, W))), toInt32(truncToInt64(add(top, H)))};
}

}  // namespace

Rect printRectangle(float W, float H, Size page, bool max, bool center) {
  const float R = toSingle(divide(W, H));
  return computeRectangle(W, H, R, page, max, center);
}

Rect printPicture(PrintDevice& device, const Bitmap& picture, const PrintSizeModel& model) {
  device.beginDocument();
  Rect rect;
  try {
    const float W = toSingle(integerValue(model.text(Field::WidthPixels)));
    const float H = toSingle(integerValue(model.text(Field::HeightPixels)));
    // The ratio before the page: a zero height fails without asking the printer.
    const float R = toSingle(divide(W, H));
    rect = computeRectangle(W, H, R, device.pageSize(), model.maxChecked(), model.centerChecked());
    device.drawPicture(rect, picture);
  } catch (...) {
    // The document is ended in every case; the job's own error is the one to report.
    try {
      device.endDocument();
    } catch (...) {
    }
    throw;
  }
  device.endDocument();
  return rect;
}

}  // namespace tapestra::print
