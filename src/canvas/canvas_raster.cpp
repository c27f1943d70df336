#include "canvas/canvas_raster.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>

namespace tapestra::canvas {

namespace {

constexpr std::int64_t kMaxSide = std::numeric_limits<std::int32_t>::max();

bool repeatsLastColumn(int ch) {
  return ch >= 0xC0 && ch <= 0xDF;
}

}  // namespace

CanvasRaster::CanvasRaster(const CellCanvas& canvas, const BitmapFont& font, RasterOptions options)
    : canvas_(canvas),
      options_(options),
      glyphHeight_(font.height()),
      cellWidth_(font.width() + (options.ninthColumn ? 1 : 0)),
      textRows_(std::max<std::int64_t>(canvas.rows(), 1)) {
  if (options.scale < 1 || options.scale > kMaxScale)
    throw CanvasError("The scale must be 1 to " + std::to_string(kMaxScale) + ", not " +
                      std::to_string(options.scale));
  sourceHeight_ = textRows_ * glyphHeight_;
  aspectHeight_ = options.legacyAspect ? legacyAspectHeight(sourceHeight_) : sourceHeight_;
  const std::int64_t w = std::int64_t(canvas.width()) * cellWidth_ * options.scale;
  const std::int64_t h = aspectHeight_ * options.scale;
  if (w > kMaxSide || h > kMaxSide)
    throw CanvasError("The picture would be " + std::to_string(w) + " x " + std::to_string(h) +
                      " pixels, more than a picture file can hold");
  width_ = int(w);
  height_ = int(h);

  const int glyphWidth = font.width();
  const int glyphs = font.glyphCount() >= 512 ? 512 : 256;
  glyphSetMask_ = glyphs == 512 ? 1 : 0;
  ink_.assign(std::size_t(glyphs) * std::size_t(glyphHeight_) * std::size_t(cellWidth_), 0);
  for (int ch = 0; ch < glyphs; ++ch) {
    for (int y = 0; y < glyphHeight_; ++y) {
      std::uint8_t* row =
          ink_.data() +
          (std::size_t(ch) * std::size_t(glyphHeight_) + std::size_t(y)) * std::size_t(cellWidth_);
      for (int x = 0; x < glyphWidth; ++x) row[x] = font.glyphInk(ch, x, y) ? 1 : 0;
      if (options.ninthColumn)
        row[glyphWidth] = repeatsLastColumn(ch & 0xFF) ? row[glyphWidth - 1] : std::uint8_t(0);
      for (int x = 0; x < cellWidth_; ++x) (row[x] ? glyphHasInk_ : glyphHasBlank_)[ch] = true;
    }
  }
  collectColours();
}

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
    if (!cells) {
      note(blank);
      continue;
    }
    Cell last = cells[0];
    note(last);
    for (int x = 1; x < w; ++x) {
      if (cells[x] == last) continue;
      last = cells[x];
      note(last);
    }
  }
  // Ids that show the same colour share one entry.
  std::map<Color, std::uint16_t> seen;
  indexOf_.assign(65536, 0);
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
  if (!options_.legacyAspect) return aspectY;
  // The nearest source row to the middle of the stretched row.
  return std::min((2 * aspectY + 1) * sourceHeight_ / (2 * aspectHeight_), sourceHeight_ - 1);
}

const std::vector<std::uint16_t>& CanvasRaster::sourceRow(std::int64_t sourceY) {
  if (sourceY == sourceY_) return source_;
  sourceY_ = sourceY;
  const int w = canvas_.width();
  source_.resize(std::size_t(w) * std::size_t(cellWidth_));
  const std::int64_t textRow = sourceY / glyphHeight_;
  const int glyphY = int(sourceY % glyphHeight_);
  const Cell* cells = canvas_.row(textRow);
  const Cell blank{};
  std::uint16_t* out = source_.data();
  for (int x = 0; x < w; ++x) {
    const Cell& c = cells ? cells[x] : blank;
    const std::uint16_t fg = indexOf_[c.fg], bg = indexOf_[c.bg];
    const std::uint8_t* ink =
        ink_.data() + (std::size_t(glyphOf(c)) * std::size_t(glyphHeight_) + std::size_t(glyphY)) *
                          std::size_t(cellWidth_);
    for (int i = 0; i < cellWidth_; ++i) out[i] = ink[i] ? fg : bg;
    out += cellWidth_;
  }
  return source_;
}

void CanvasRaster::indexRow(int y, std::uint8_t* out) {
  const auto& row = sourceRow(sourceRowOf(y));
  const int scale = options_.scale;
  if (scale == 1) {
    for (std::size_t x = 0; x < row.size(); ++x) out[x] = std::uint8_t(row[x]);
    return;
  }
  for (const std::uint16_t index : row) {
    std::fill(out, out + scale, std::uint8_t(index));
    out += scale;
  }
}

void CanvasRaster::rgbRow(int y, std::uint8_t* out) {
  const auto& row = sourceRow(sourceRowOf(y));
  for (const std::uint16_t index : row) {
    const Color c = colours_[index];
    for (int i = 0; i < options_.scale; ++i) {
      *out++ = redOf(c);
      *out++ = greenOf(c);
      *out++ = blueOf(c);
    }
  }
}

}  // namespace tapestra::canvas
