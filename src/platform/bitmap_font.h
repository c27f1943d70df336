#pragma once
// Bitmap fonts indexed by CP437 byte: Linux console fonts (PSF1 and PSF2, plain or gzip'd) and
// the font compiled into the program. Font files are outside input, so every size is checked.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tapestra {

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Limits on font files: glyph sides, glyph count, and bytes (compressed or not).
constexpr int kMaxGlyphSide = 64;
constexpr std::uint32_t kMaxGlyphCount = 65536;
constexpr std::size_t kMaxFontBytes = std::size_t(4) << 20;

class BitmapFont {
 public:
  // `rows` holds 256 glyphs of `height` rows each, glyph b at b * height; in a row, bit x set
  // means column x (0 = left) is ink. Raises FontError for sizes outside 1..kMaxGlyphSide or
  // a row count that does not match. Art files may bring 512 glyphs (two sets of 256): `rows`
  // then holds 512 glyphs.
  BitmapFont(std::string name, int width, int height, std::vector<std::uint64_t> rows);

  // Path of the font file, or "tiny" for the embedded font.
  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // 256, or 512 for a font of two sets.
  int glyphCount() const { return int(rows_.size() / std::size_t(height_)); }

  // Row y (0 <= y < height) of the glyph for a CP437 byte.
  std::uint64_t glyphRow(std::uint8_t byte, int y) const {
    return rows_[std::size_t(byte) * std::size_t(height_) + std::size_t(y)];
  }
  bool ink(std::uint8_t byte, int x, int y) const { return (glyphRow(byte, y) >> x) & 1u; }
  // Row y of glyph 0..glyphCount()-1, and one pixel of it.
  std::uint64_t glyphRowAt(int glyph, int y) const {
    return rows_[std::size_t(glyph) * std::size_t(height_) + std::size_t(y)];
  }
  bool glyphInk(int glyph, int x, int y) const { return (glyphRowAt(glyph, y) >> x) & 1u; }

 private:
  std::string name_;
  int width_;
  int height_;
  std::vector<std::uint64_t> rows_;
};

// Parses a PSF1 or PSF2 font, gzip'd or not. With a Unicode table, byte b takes the glyph
// mapped to the code point of b in CP437, else glyph b; bytes beyond the font's glyphs are
// blank. `name` becomes the font's name and appears in error messages.
BitmapFont parsePsfFont(std::span<const std::uint8_t> data, const std::string& name);

// Reads and parses a font file; the font's name is the path as given.
BitmapFont readPsfFile(const std::string& path);

// Inflates gzip data, refusing output beyond `limit` bytes.
std::vector<std::uint8_t> gunzipLimited(std::span<const std::uint8_t> data, std::size_t limit,
                                        const std::string& name);

}  // namespace tapestra
