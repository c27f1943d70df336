// ArtWorx files (.ADF): a version byte, a 64-entry palette, an 8 x 16 font, then character and
// attribute pairs 80 columns wide, read as a binary screen's.

#include "canvas/art_loader.h"
#include "canvas/embedded_assets.h"

namespace tapestra::canvas {

namespace {

// ArtWorx's 64-entry palette: the sixteen text colours are these entries (the EGA's).
constexpr std::array<int, 16> kAdfPaletteEntries = {0,  1,  2,  3,  4,  5,  20, 7,
                                                    56, 57, 58, 59, 60, 61, 62, 63};
constexpr std::size_t kAdfPaletteBytes = 64 * 3;
constexpr std::size_t kAdfFontBytes = 256 * 16;
constexpr std::size_t kAdfHeader = 1 + kAdfPaletteBytes + kAdfFontBytes;

}  // namespace

ArtLayout readAdfLayout(const LayoutSource& source) {
  if (source.head.size() < kAdfHeader)
    throw CanvasError("The ArtWorx file is cut short: its palette and font need " +
                      std::to_string(kAdfHeader) + " bytes, it has " +
                      std::to_string(source.artBytes));
  ArtLayout layout;
  layout.columns = 80;
  layout.ownColumns = true;
  const auto palette = source.head.subspan(1, kAdfPaletteBytes);
  std::array<std::uint8_t, 48> used{};
  for (std::size_t i = 0; i < 16; ++i)
    for (std::size_t c = 0; c < 3; ++c)
      used[3 * i + c] = palette[3 * std::size_t(kAdfPaletteEntries[i]) + c];
  layout.palette = dacPalette(used);
  layout.font = embeddedFont(source.head.subspan(1 + kAdfPaletteBytes, kAdfFontBytes), 16, 256,
                             "the ArtWorx file");
  layout.ice = true;
  layout.dataStart = std::int64_t(kAdfHeader);
  layout.dataEnd = source.artBytes;
  return layout;
}

}  // namespace tapestra::canvas
