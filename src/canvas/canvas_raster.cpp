/*
 * Draws a cell canvas with a bitmap font, one pixel row at a time, as palette indexes or as RGB.
 * The constructor fixes the picture's size, copies the glyphs into bit rows and collects the
 * colours that show. The row methods then map a pixel row back through scale and aspect to a text
 * row and a line of its glyphs. Indexes and RGB rows rely on the colour table made at
 * construction, so cells changed later may use colours it lacks; paintCells asks the canvas for
 * its colours instead.
 */
#include "canvas/canvas_raster.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace tapestra::canvas {

namespace {

constexpr std::int64_t kMaxSide = std::numeric_limits<std::int32_t>::max();
constexpr int kMaxGlyphWidth = 32;

// In code page 437 these codes include the line and box characters, which must reach their
// right-hand neighbour across the ninth column.
bool repeatsLastColumn(int ch) {
  return ch >= 0xC0 && ch <= 0xDF;
}

}  // namespace

// Without a row count from the options the canvas's own is used, but at least 1, so an empty
// canvas still gives a picture one text row high.
CanvasRaster::CanvasRaster(const CellCanvas& canvas, const BitmapFont& font, RasterOptions options)
    : canvas_(canvas),
      options_(options),
      glyphHeight_(font.height()),
      cellWidth_(font.width() + (options.ninthColumn ? 1 : 0)),
      textRows_(options.textRows > 0 ? options.textRows
                                     : std::max<std::int64_t>(canvas.rows(), 1)) {
  if (options.scale < 1 || options.scale > kMaxScale)
    throw CanvasError("The scale must be 1 to " + std::to_string(kMaxScale) + ", not " +
                      std::to_string(options.scale));
  if (font.width() > kMaxGlyphWidth)
    throw CanvasError("Fonts wider than " + std::to_string(kMaxGlyphWidth) +
                      " pixels cannot draw a canvas");
  sourceHeight_ = textRows_ * glyphHeight_;
  aspectHeight_ = options.legacyAspect ? legacyAspectHeight(sourceHeight_) : sourceHeight_;
  const std::int64_t w = std::int64_t(canvas.width()) * cellWidth_ * options.scale;
  const std::int64_t h = aspectHeight_ * options.scale;
  // The sides are worked out in 64 bits and checked before they are narrowed to int below.
  if (w > kMaxSide || h > kMaxSide)
    throw CanvasError("The picture would be " + std::to_string(w) + " x " + std::to_string(h) +
                      " pixels, more than a picture file can hold");
  width_ = int(w);
  height_ = int(h);

  const int glyphWidth = font.width();
  // A font with fewer than 512 glyphs is read as one set of 256, and the mask of 0 goes with that.
  const int glyphs = font.glyphCount() >= 512 ? 512 : 256;
  glyphSetMask_ = glyphs == 512 ? 1 : 0;
  bits_.assign(std::size_t(glyphs) * std::size_t(glyphHeight_), 0);
  const std::uint32_t all = cellWidth_ == 32 ? ~0u : (1u << cellWidth_) - 1;
  for (int ch = 0; ch < glyphs; ++ch) {
    for (int y = 0; y < glyphHeight_; ++y) {
      // Bits beyond the glyph's width are cleared. Width 32 has its own case because shifting a
      // 32-bit value by 32 is undefined.
      std::uint32_t row =
          std::uint32_t(font.glyphRowAt(ch, y)) & (glyphWidth == 32 ? ~0u : (1u << glyphWidth) - 1);
      // Bit 0 is the leftmost pixel, so in an 8-pixel font bit 7 is copied to bit 8. For 0xC4, a
      // horizontal line, this closes the gap between neighbouring cells. The 0xFF mask applies the
      // same rule to the second glyph set.
      if (options.ninthColumn && repeatsLastColumn(ch & 0xFF) && (row >> (glyphWidth - 1) & 1))
        row |= 1u << glyphWidth;
      bits_[std::size_t(ch) * std::size_t(glyphHeight_) + std::size_t(y)] = row;
      // These two flags let collectColours leave out colours that no pixel shows: a space has no
      // ink, and a full block has no background.
      if (row) glyphHasInk_[ch] = true;
      if (row != all) glyphHasBlank_[ch] = true;
    }
  }
  // Each bit of the index becomes a whole byte of ones or zeros: 5, binary 101, becomes 0xFF00FF.
  for (int m = 0; m < 256; ++m) {
    std::uint64_t v = 0;
    for (int x = 0; x < 8; ++x)
      if (m >> x & 1) v |= std::uint64_t(0xFF) << (8 * x);
    spread_[m] = v;
  }
  // Has to come after the glyph loop, whose ink and blank flags it reads.
  collectColours();
}

// Builds the palette from the colours that are visible, and the table from colour id to palette
// index. Ids that are not visible keep index 0, which does no harm as no pixel is drawn with them.
void CanvasRaster::collectColours() {
  std::vector<bool> used(65536, false);
  const Cell blank{};
  const auto note = [&](const Cell& c) {
    if (glyphHasInk_[glyphOf(c)]) used[c.fg] = true;
    if (glyphHasBlank_[glyphOf(c)]) used[c.bg] = true;
  };
  const int w = canvas_.width();
  for (std::int64_t r = 0; r < textRows_; ++r) {
    const Cell* cells = canvas_.row(r);
    // A null row is drawn as blank cells, so the colours of a blank cell have to be in the palette
    // too.
    if (!cells) {
      note(blank);
      continue;
    }
    Cell last = cells[0];
    note(last);
    for (int x = 1; x < w; ++x) {
      // Runs of equal cells are common in art, and noting a cell once is enough.
      if (cells[x] == last) continue;
      last = cells[x];
      note(last);
    }
  }
  // Ids that show the same colour share one entry.
  std::map<Color, std::uint16_t> seen;
  indexOf_.assign(65536, 0);
  // Ids are visited in rising order, so the palette's order follows the lowest visible id of each
  // colour.
  for (std::size_t id = 0; id < used.size(); ++id) {
    if (!used[id]) continue;
    const Color c = canvas_.colour(ColourId(id));
    auto [it, added] = seen.emplace(c, std::uint16_t(colours_.size()));
    if (added) colours_.push_back(c);
    indexOf_[id] = it->second;
  }
}

std::int64_t CanvasRaster::sourceRowOf(int y) const {
  const std::int64_t aspectY = y / options_.scale;
  // Dividing by the scale has already made the repeated rows equal. With 400 source rows stretched
  // to 480, rows 2 and 3 give 5 * 400 / 960 and 7 * 400 / 960, both 2, so source row 2 is shown
  // twice.
  if (!options_.legacyAspect) return aspectY;
  // The nearest source row to the middle of the stretched row.
  return std::min((2 * aspectY + 1) * sourceHeight_ / (2 * aspectHeight_), sourceHeight_ - 1);
}

// Writes one byte a pixel, unscaled, so `out` needs the canvas width times the cell width. Indexes
// are cut to eight bits, which is right only for a palette of at most 256 colours.
void CanvasRaster::sourceIndexes(std::int64_t sourceY, std::uint8_t* out) const {
  const int w = canvas_.width();
  const std::int64_t textRow = sourceY / glyphHeight_;
  const int glyphY = int(sourceY % glyphHeight_);
  const Cell* cells = canvas_.row(textRow);
  const Cell blank{};
  for (int x = 0; x < w; ++x) {
    const Cell& c = cells ? cells[x] : blank;
    const std::uint64_t fg = indexOf_[c.fg] & 0xFF, bg = indexOf_[c.bg] & 0xFF;
    std::uint32_t b = bits(c, glyphY);
    int i = 0;
    // Eight pixels at a time: the ink bytes take the foreground, the others the background.
    for (; i + 8 <= cellWidth_; i += 8, b >>= 8) {
      // Multiplying copies the index into all eight bytes: index 2 becomes 0x0202020202020202.
      const std::uint64_t ink = spread_[b & 0xFF];
      const std::uint64_t v =
          (ink & (fg * 0x0101010101010101ull)) | (~ink & (bg * 0x0101010101010101ull));
      std::memcpy(out + i, &v, 8);
    }
    // The pixels left over after the groups of eight, such as the ninth column.
    for (; i < cellWidth_; ++i, b >>= 1) out[i] = std::uint8_t(b & 1 ? fg : bg);
    out += cellWidth_;
  }
}

// Depth 8 gives one byte a pixel; otherwise two pixels share a byte, which needs a palette of at
// most 16 colours.
void CanvasRaster::indexRow(int y, std::uint8_t* out, int depth) const {
  const std::int64_t sourceY = sourceRowOf(y);
  const int scale = options_.scale;
  if (depth == 4 && scale == 1 && cellWidth_ == 8) {
    // Two pixels a byte straight from the glyph bits.
    const std::int64_t textRow = sourceY / glyphHeight_;
    const int glyphY = int(sourceY % glyphHeight_);
    const Cell* cells = canvas_.row(textRow);
    const Cell blank{};
    for (int x = 0; x < canvas_.width(); ++x) {
      const Cell& c = cells ? cells[x] : blank;
      const std::uint8_t f = std::uint8_t(indexOf_[c.fg] & 0x0F),
                         g = std::uint8_t(indexOf_[c.bg] & 0x0F);
      // Indexed by two glyph bits, the lower being the left pixel, which goes in the high half of
      // the byte. With ink 7 on background 0, bits 01 give 0x70.
      const std::uint8_t pairs[4] = {std::uint8_t(g << 4 | g), std::uint8_t(f << 4 | g),
                                     std::uint8_t(g << 4 | f), std::uint8_t(f << 4 | f)};
      const std::uint32_t b = bits(c, glyphY);
      out[0] = pairs[b & 3];
      out[1] = pairs[b >> 2 & 3];
      out[2] = pairs[b >> 4 & 3];
      out[3] = pairs[b >> 6 & 3];
      out += 4;
    }
    return;
  }
  const std::size_t sourceWidth = std::size_t(canvas_.width()) * std::size_t(cellWidth_);
  std::vector<std::uint8_t> scratch;
  std::uint8_t* pixels = out;
  // Only unscaled 8-bit rows can be written straight to `out`; the others are expanded from a
  // scratch row.
  if (scale != 1 || depth != 8) {
    scratch.resize(sourceWidth + 8);
    pixels = scratch.data();
  }
  sourceIndexes(sourceY, pixels);
  if (depth == 8) {
    if (scale == 1) return;
    for (std::size_t x = 0; x < sourceWidth; ++x) {
      std::memset(out, pixels[x], std::size_t(scale));
      out += scale;
    }
    return;
  }
  // Four bits a pixel, replicating as we go.
  std::size_t at = 0;
  for (std::size_t x = 0; x < sourceWidth; ++x) {
    for (int i = 0; i < scale; ++i, ++at) {
      // The even pixel assigns the whole byte, clearing what the buffer held, and the odd one is
      // added to it. With an odd width the last low half stays 0.
      if (at % 2 == 0)
        out[at / 2] = std::uint8_t(pixels[x] << 4);
      else
        out[at / 2] = std::uint8_t(out[at / 2] | pixels[x]);
    }
  }
}

// Works for any number of colours, as the full index is used; three bytes are written for each
// pixel.
void CanvasRaster::rgbRow(int y, std::uint8_t* out) const {
  const std::int64_t sourceY = sourceRowOf(y);
  const int w = canvas_.width();
  const std::int64_t textRow = sourceY / glyphHeight_;
  const int glyphY = int(sourceY % glyphHeight_);
  const Cell* cells = canvas_.row(textRow);
  const Cell blank{};
  for (int x = 0; x < w; ++x) {
    const Cell& c = cells ? cells[x] : blank;
    const Color fg = colours_[indexOf_[c.fg]], bg = colours_[indexOf_[c.bg]];
    std::uint32_t b = bits(c, glyphY);
    for (int i = 0; i < cellWidth_; ++i, b >>= 1) {
      const Color p = b & 1 ? fg : bg;
      for (int k = 0; k < options_.scale; ++k) {
        *out++ = redOf(p);
        *out++ = greenOf(p);
        *out++ = blueOf(p);
      }
    }
  }
}

// Gives a half-open range of pixel rows for text rows [from, to). The binary search works because
// text rows never decrease down the picture, with or without the stretched aspect. A text row past
// the end gives the picture's height.
std::pair<int, int> CanvasRaster::pixelRowsOf(std::int64_t from, std::int64_t to) const {
  // The first pixel row showing text row `r` or a later one; the rows map in order.
  const auto firstAt = [this](std::int64_t r) {
    int lo = 0, hi = height_;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (textRowOf(mid) < r)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  };
  // An empty range in gives an empty range out.
  if (from >= to) return {0, 0};
  return {firstAt(from), firstAt(to)};
}

// Paints one pixel row of columns [from, to). `cells` is the whole text row, indexed by canvas
// column, or null for blanks, while `out` begins at column `from`. The row `y` picks only the line
// within the glyphs; which text row is painted is up to the caller.
void CanvasRaster::paintCells(int y, const Cell* cells, int from, int to, Color* out) const {
  const std::int64_t sourceY = sourceRowOf(y);
  const int glyphY = int(sourceY % glyphHeight_);
  const Cell blank{};
  const int scale = options_.scale;
  for (int x = from; x < to; ++x) {
    const Cell& c = cells ? cells[x] : blank;
    const Color fg = canvas_.colour(c.fg), bg = canvas_.colour(c.bg);
    std::uint32_t b = bits(c, glyphY);
    for (int i = 0; i < cellWidth_; ++i, b >>= 1) {
      const Color p = b & 1 ? fg : bg;
      for (int k = 0; k < scale; ++k) *out++ = p;
    }
  }
}

}  // namespace tapestra::canvas
