// Bytes -> console font loader, then a few glyphs painted into probes of several sizes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/bitmap_font_painter.h"

// Parses the bytes as a font, then paints four character codes, plain and underlined, into a
// bitmap of the painter's own probe size and into a tiny one; FontError is an expected end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto font =
        std::make_shared<const tapestra::BitmapFont>(tapestra::parsePsfFont({data, size}, "fuzz"));
    const tapestra::BitmapFontPainter painter(font);
    const tapestra::Size probe = painter.probeSize();
    tapestra::Bitmap exact(probe.width, probe.height);
    // Stays 3 x 2 whatever the font, so larger glyphs meet the bitmap's edges.
    tapestra::Bitmap narrow(3, 2);
    for (int b : {0x41, 0xDB, 0xFF, 0x01})
      for (auto style : {tapestra::FontStyle::Plain, tapestra::FontStyle::Underline}) {
        painter.paint(exact, std::uint8_t(b), tapestra::kWhite, tapestra::kBlack, style);
        painter.paint(narrow, std::uint8_t(b), tapestra::kWhite, tapestra::kBlack, style);
      }
  } catch (const tapestra::FontError&) {
  }
  return 0;
}
