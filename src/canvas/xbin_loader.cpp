// XBin (.XB): an 11-byte header (width, height, font height, flags), then its palette and font
// when the flags say so, then character and attribute pairs, plain or in runs of up to 64.

#include <cstring>

#include "canvas/art_loader.h"
#include "canvas/attribute_cells.h"
#include "canvas/embedded_assets.h"

namespace tapestra::canvas {

namespace {

// The flag values are single bits of the header's last byte, tested one by one, so they combine
// freely: 3 means a palette and a font, 20 runs and two glyph sets.
constexpr std::size_t kHeaderBytes = 11;
constexpr std::size_t kPaletteBytes = 48;
constexpr std::uint8_t kHasPalette = 1, kHasFont = 2, kCompressed = 4, kNonBlink = 8,
                       kTwoGlyphSets = 16;

// Little-endian: 0x50 then 0x00 gives 80. Nothing here checks the range, so the caller must have
// made sure that at + 1 lies within b.
std::uint16_t word(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint16_t(b[at] | b[at + 1] << 8);
}

// Both numbers count from the start of the file, not of the part: a missing palette is reported as
// needing 59 bytes, 11 of header and 48 of its own.
std::string tooShort(const char* part, std::int64_t needed, std::int64_t has) {
  return std::string("The XBin file is cut short in its ") + part + ": it needs " +
         std::to_string(needed) + " bytes, it has " + std::to_string(has);
}

// The data after the header, with the runs: a count byte (its top two bits the kind, the rest
// the count less one), then pairs (kind 0), one character and the attributes (kind 1), one
// attribute and the characters (kind 2), or one pair for the whole run (kind 3).
class XBinLoader : public ArtLoader {
 public:
  XBinLoader(CellCanvas& canvas, const ArtLayout& layout, const LoaderOptions& options)
      : cells_(canvas, options.ice, layout.font && layout.font->glyphCount() == 512),
        compressed_(layout.compressed),
        total_(layout.declaredRows * layout.columns) {}

  // Takes input in pieces of any size: a pair or run split between two calls goes on from the
  // members. The result is smaller than the input when the last declared cell was reached, and the
  // bytes after it are left untouched.
  std::size_t feed(std::span<const std::uint8_t> bytes) override {
    std::size_t taken = 0;
    for (const std::uint8_t b : bytes) {
      if (ended()) break;
      ++taken;
      if (!compressed_) {
        plain(b);
      } else {
        compressedByte(b);
      }
    }
    return taken;
  }
  // A header of zero rows makes total_ 0, so the loader has ended before its first byte and
  // finish() accepts it.
  bool ended() const override { return cells_.cells() >= total_; }
  void finish() override {
    if (ended()) return;
    throw CanvasError("The XBin data ends after " + std::to_string(cells_.cells()) + " of its " +
                      std::to_string(total_) + " cells" +
                      (compressed_ && left_ > 0 ? ", in the middle of a run" : ""));
  }

 private:
  // The character waits in pending_ for its attribute, so a cell is put on every second byte.
  void plain(std::uint8_t b) {
    if (!pending_) {
      pending_ = b;
      return;
    }
    cells_.put(*pending_, b);
    pending_.reset();
  }

  void compressedByte(std::uint8_t b) {
    if (left_ == 0) {
      // 0xC4 gives kind 3 and 4 + 1 = 5 cells; the largest count, 63, gives 64. A run is thus
      // never empty, and left_ == 0 can only mean that a count byte comes next.
      kind_ = b >> 6;
      left_ = (b & 63) + 1;
      // Without this the new run would repeat the first byte of the one before. pending_ needs no
      // reset, as a kind 0 run ends on a full pair.
      haveFirst_ = false;
      return;
    }
    switch (kind_) {
      case 0:
        if (!pending_) {
          pending_ = b;
          return;
        }
        cells_.put(*pending_, b);
        pending_.reset();
        // Counted per pair, not per byte: a kind 0 run of 5 takes 10 bytes after its count.
        --left_;
        return;
      case 1:
      case 2:
        if (!haveFirst_) {
          first_ = b;
          haveFirst_ = true;
          return;
        }
        // put() takes the character first, so the shared byte changes sides with the kind.
        if (kind_ == 1)
          cells_.put(first_, b);
        else
          cells_.put(b, first_);
        --left_;
        return;
      default:
        if (!haveFirst_) {
          first_ = b;
          haveFirst_ = true;
          return;
        }
        // A run of one pair: cut short where the declared cells end.
        for (; left_ > 0 && !ended(); --left_) cells_.put(first_, b);
        left_ = 0;
        return;
    }
  }

  AttributeCells cells_;
  bool compressed_;
  std::int64_t total_;
  std::optional<std::uint8_t> pending_;
  int kind_ = 0;
  // Cells the current run still owes; finish() also reads it to tell whether the data broke off
  // inside a run.
  int left_ = 0;
  bool haveFirst_ = false;
  std::uint8_t first_ = 0;
};

}  // namespace

ArtLayout readXBinLayout(const LayoutSource& source) {
  const auto head = source.head;
  // Must come first: the signature check and the fixed offsets up to 10 read head without checks
  // of their own.
  if (head.size() < kHeaderBytes)
    throw CanvasError(tooShort("header", kHeaderBytes, source.artBytes));
  if (std::memcmp(head.data(), "XBIN\x1a", 5) != 0)
    throw CanvasError("The file does not start as an XBin file does (\"XBIN\" and 0x1A)");
  const int width = word(head, 5), height = word(head, 7), fontHeight = head[9];
  const std::uint8_t flags = head[10];
  if (width < 1 || width > kMaxColumns)
    throw CanvasError("The XBin header gives a width of " + std::to_string(width) +
                      " columns; 1 to " + std::to_string(kMaxColumns) + " can be drawn");
  // Widened before multiplying, since the product of two 16-bit numbers may not fit an int.
  if (std::int64_t(width) * height > kMaxCells)
    throw CanvasError("The XBin header claims " + std::to_string(width) + " x " +
                      std::to_string(height) + " cells, more than " + std::to_string(kMaxCells));
  // Bounds the font's size below: at most 512 glyphs of 32 bytes, 16384 in all.
  if (fontHeight < 1 || fontHeight > 32)
    throw CanvasError("The XBin header gives a font height of " + std::to_string(fontHeight) +
                      "; 1 to 32 are possible");
  ArtLayout layout;
  layout.columns = width;
  layout.ownColumns = true;
  layout.declaredRows = height;
  layout.fontHeight = fontHeight;
  layout.compressed = flags & kCompressed;
  layout.ice = (flags & kNonBlink) != 0;
  // Moves past each part that is present, so the order of the two blocks below is the order in the
  // file. With a palette and 256 glyphs of height 16 the data starts at 11 + 48 + 4096 = 4155.
  std::size_t at = kHeaderBytes;
  if (flags & kHasPalette) {
    if (std::int64_t(at + kPaletteBytes) > source.artBytes)
      throw CanvasError(tooShort("palette", std::int64_t(at + kPaletteBytes), source.artBytes));
    layout.palette = dacPalette(head.subspan(at, kPaletteBytes));
    at += kPaletteBytes;
  }
  if (flags & kHasFont) {
    const int glyphs = flags & kTwoGlyphSets ? 512 : 256;
    // One byte per glyph row, so a glyph takes as many bytes as the font height.
    const std::size_t bytes = std::size_t(glyphs) * std::size_t(fontHeight);
    if (std::int64_t(at + bytes) > source.artBytes)
      throw CanvasError(tooShort("font", std::int64_t(at + bytes), source.artBytes));
    layout.font = embeddedFont(head.subspan(at, bytes), fontHeight, glyphs, "the XBin file");
    at += bytes;
  }
  layout.dataStart = std::int64_t(at);
  layout.dataEnd = source.artBytes;
  const std::int64_t cells = std::int64_t(width) * height;
  // 80 x 25 cells need 4000 bytes; more than that is accepted. The length of runs is not known
  // before they are read, so compressed data that is too short is only found by finish().
  if (!layout.compressed && layout.dataEnd - layout.dataStart < 2 * cells)
    throw CanvasError("The XBin data is cut short: " + std::to_string(cells) + " cells need " +
                      std::to_string(2 * cells) + " bytes, it has " +
                      std::to_string(layout.dataEnd - layout.dataStart));
  return layout;
}

std::unique_ptr<ArtLoader> makeXBinLoader(CellCanvas& canvas, const ArtLayout& layout,
                                          const LoaderOptions& options) {
  return std::make_unique<XBinLoader>(canvas, layout, options);
}

}  // namespace tapestra::canvas
