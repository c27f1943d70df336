// Arbitrary bytes filled into a cell canvas, then drawn. The first two bytes choose the width
// and iCE colours. The cursor stays within the canvas, the canvas within its limits (or the
// interpreter says it is too large), and drawing rows of any kind stays within their buffers.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "canvas/ansi_interpreter.h"
#include "canvas/canvas_raster.h"
#include "platform/tiny_font.h"

using namespace tapestra;
using namespace tapestra::canvas;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // Mostly narrow canvases, which run fast; now and then the widest.
  const int width = data[0] & 0x08 ? 1 + ((data[0] << 8 | data[1]) & 0x0FFF) : 1 + data[1] % 200;
  const bool ice = data[0] & 0x80;
  const bool ninth = data[0] & 0x40;
  const bool aspect = data[0] & 0x20;
  CellCanvas canvas(width);
  AnsiInterpreter interpreter(canvas, ice, data[0] & 0x10);
  try {
    interpreter.feed(std::span(data + 2, size - 2));
  } catch (const CanvasError&) {
    return 0;
  }
  if (interpreter.cursorColumn() < 0 || interpreter.cursorColumn() >= width) std::abort();
  if (interpreter.cursorRow() < 0 || interpreter.cursorRow() > kMaxRows) std::abort();
  if (canvas.rows() > kMaxRows) std::abort();

  static const auto font = tinyFont();
  const CanvasRaster raster(canvas, *font, {ninth, aspect, 1 + data[1] % 3});
  const int depth = raster.colours().size() <= 16 ? 4 : 8;
  std::vector<std::uint8_t> row(std::size_t(raster.width()) * 3 + 8);
  // The first and last rows and a few between: every row is drawn the same way.
  for (int y : {0, raster.height() / 2, raster.height() - 1}) {
    if (raster.colours().size() <= 256) raster.indexRow(y, row.data(), depth);
    raster.rgbRow(y, row.data());
  }
  return 0;
}
