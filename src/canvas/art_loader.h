#pragma once
// The loaders that fill a cell canvas from a file of one format. A file is read in two steps:
// its layout (width, embedded palette and font, where the cell data lies) from its first and
// last bytes, then its data fed in file order, a few bytes at a time if need be, so that a view
// shows the piece building up as its bytes would arrive. Every size a file claims is checked
// against the bytes it really has and the canvas's limits.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "canvas/art_format.h"
#include "canvas/cell_canvas.h"
#include "platform/bitmap_font.h"
#include "platform/color.h"
#include "render/sauce_record.h"

namespace tapestra::canvas {

// What the layout is read from.
struct LayoutSource {
  // The first bytes of the art (at least kLayoutHeadBytes when the art has them) and its last
  // bytes (at least kLayoutTailBytes), and the art's whole length.
  std::span<const std::uint8_t> head;
  std::span<const std::uint8_t> tail;
  std::int64_t artBytes = 0;
  const render::SauceRecord* record = nullptr;
  // The width for formats that do not bring their own (the record's or the user's).
  int columns = 80;
};

inline constexpr std::size_t kLayoutHeadBytes = 11 + 48 + 32 * 512;  // XBin's largest header
inline constexpr std::size_t kLayoutTailBytes = 4096 + 48;           // iCE Draw's font, palette

struct ArtLayout {
  int columns = 80;
  // The file says its width: a width the user asks for does not apply.
  bool ownColumns = false;
  // The cell data: bytes [dataStart, dataEnd) of the art.
  std::int64_t dataStart = 0;
  std::int64_t dataEnd = 0;
  std::optional<std::array<Color, 16>> palette;
  std::shared_ptr<const BitmapFont> font;
  // iCE colours as the file sets them, when it does.
  std::optional<bool> ice;
  // The glyph height the file's screen mode has (XBin's header gives it with or without a font).
  int fontHeight = 16;
  // XBin: run-length compressed data, and the rows its header declares.
  bool compressed = false;
  std::int64_t declaredRows = 0;
};

class ArtLoader {
 public:
  virtual ~ArtLoader() = default;
  // Takes data bytes in file order; the number taken, fewer once the art has ended. Raises
  // CanvasError when the art passes the canvas's limits or the data is broken.
  virtual std::size_t feed(std::span<const std::uint8_t> bytes) = 0;
  virtual bool ended() const { return false; }
  // After the last byte: raises CanvasError when the data stops short of what the file says.
  virtual void finish() {}
};

struct LoaderOptions {
  bool ice = false;
  // A 0x1A byte ends text art.
  bool stopAtEndMarker = true;
};

// The layout of a file of `format`. Raises CanvasError when the file is too short for what its
// header says or its header is impossible, FontError for an unusable embedded font.
ArtLayout readLayout(ArtFormat format, const LayoutSource& source);

// A loader of `format` filling `canvas`, which has the layout's width.
std::unique_ptr<ArtLoader> makeLoader(ArtFormat format, CellCanvas& canvas, const ArtLayout& layout,
                                      const LoaderOptions& options);

// Per format, in a file each.
ArtLayout readBinLayout(const LayoutSource& source);
ArtLayout readXBinLayout(const LayoutSource& source);
ArtLayout readAdfLayout(const LayoutSource& source);
ArtLayout readIdfLayout(const LayoutSource& source);
ArtLayout readTundraLayout(const LayoutSource& source);
std::unique_ptr<ArtLoader> makeBinLoader(CellCanvas& canvas, const LoaderOptions& options);
std::unique_ptr<ArtLoader> makeXBinLoader(CellCanvas& canvas, const ArtLayout& layout,
                                          const LoaderOptions& options);
std::unique_ptr<ArtLoader> makeIdfLoader(CellCanvas& canvas, const ArtLayout& layout,
                                         const LoaderOptions& options);
std::unique_ptr<ArtLoader> makePcBoardLoader(CellCanvas& canvas, const LoaderOptions& options);
std::unique_ptr<ArtLoader> makeTundraLoader(CellCanvas& canvas);
std::unique_ptr<ArtLoader> makeAvatarLoader(CellCanvas& canvas, const LoaderOptions& options);
std::unique_ptr<ArtLoader> makeAnsiLoader(CellCanvas& canvas, const LoaderOptions& options);

}  // namespace tapestra::canvas
