#pragma once
// What the cell renderer needs of a font: the size the glyph probe takes when it measures "A",
// and the painting of one byte into the probe as a label paints its caption.

#include <cstdint>
#include <string>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/geometry.h"

namespace tapestra {

enum class FontStyle { Plain, Bold, Underline };

class GlyphPainter {
 public:
  virtual ~GlyphPainter() = default;

  // W x H of the probe for this font: the width of "A" and the height of one line.
  virtual Size probeSize() const = 0;

  // Paints the caption `byte` into `probe` (a Device bitmap of any size, usually probeSize()):
  // the whole area in `background`, then the glyph in `foreground`, centred horizontally, aligned
  // to the top, clipped. Bytes 0 and 9 and a lone "&" paint only the background (no underline);
  // the underline style sets the glyph box's bottom row, a blank included.
  virtual void paint(Bitmap& probe, std::uint8_t byte, Color foreground, Color background,
                     FontStyle style) const = 0;

  // Names the font and its settings; two painters with the same key paint the same pixels, so
  // caches of painted cells may be shared between them.
  virtual std::string cacheKey() const = 0;
};

}  // namespace tapestra
