/*
 * Turns the bytes of a PSF1 or PSF2 console font, plain or gzip-compressed, into a BitmapFont of
 * 256 glyphs in CP437 order, with one 64-bit mask per pixel row. parsePsfFont unpacks the data and
 * picks a parser by the leading bytes. The parser checks the header's sizes against the data, lets
 * the Unicode table, if flagged, fill glyphOf, and hands both to buildFont. Malformed input ends
 * in a FontError naming the font.
 */
#include "platform/bitmap_font.h"

#include <zlib.h>

#include <array>
#include <optional>

#include "platform/byte_order.h"
#include "platform/cp437.h"
#include "platform/stream.h"

namespace tapestra {

namespace {

// Marks a CP437 byte that no glyph has claimed. Glyph numbers stay below a 32-bit count, so none
// can equal it.
constexpr std::uint32_t kNoGlyph = 0xFFFFFFFFu;

[[noreturn]] void fail(const std::string& name, const std::string& what) {
  throw FontError("Font \"" + name + "\": " + what);
}

// Records that `glyph` shows `codePoint`; the first glyph claiming a CP437 code point wins.
void mapCodePoint(std::array<std::uint32_t, 256>& glyphOf, std::uint32_t glyph,
                  char32_t codePoint) {
  if (codePoint == 0) return;
  if (const auto byte = unicodeToCp437(codePoint); byte && glyphOf[*byte] == kNoGlyph) {
    glyphOf[*byte] = glyph;
  }
}

// PSF1 table: per glyph, 16-bit code points up to 0xFFFF; 0xFFFE starts combining sequences,
// which say nothing about single code points and are skipped.
void readPsf1Table(std::span<const std::uint8_t> table, std::uint32_t count,
                   std::array<std::uint32_t, 256>& glyphOf, const std::string& name) {
  std::size_t pos = 0;
  for (std::uint32_t g = 0; g < count; ++g) {
    bool inSequence = false;
    for (;;) {
      // Each glyph, the last one too, needs its own 0xFFFF; a table ending without it is refused.
      if (pos + 2 > table.size()) fail(name, "the Unicode table is truncated");
      const std::uint32_t v = le16(table.data() + pos);
      pos += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE) {
        // Stays set until the glyph's 0xFFFF, so only code points listed before the first sequence
        // are mapped.
        inSequence = true;
      } else if (!inSequence) {
        mapCodePoint(glyphOf, g, char32_t(v));
      }
    }
  }
}

// One UTF-8 code point from table[pos..end); advances pos. Malformed bytes yield nullopt and are
// skipped one at a time.
std::optional<char32_t> decodeUtf8(std::span<const std::uint8_t> t, std::size_t& pos,
                                   std::size_t end) {
  // The caller guarantees pos < end. For E2 82 AC, c goes from 0x02 through 0x82 to 0x20AC.
  const std::uint8_t b = t[pos++];
  int extra;
  char32_t c;
  if (b < 0x80) return b;
  if ((b & 0xE0) == 0xC0) {
    extra = 1;
    c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    c = b & 0x07;
  } else {
    return std::nullopt;
  }
  for (int i = 0; i < extra; ++i) {
    // The byte that breaks a sequence is not consumed, so the next call starts on it: C3 41 gives
    // nullopt, then 0x41.
    if (pos >= end || (t[pos] & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (t[pos++] & 0x3F);
  }
  return c;
}

// PSF2 table: per glyph, UTF-8 code points up to 0xFF; 0xFE starts combining sequences.
void readPsf2Table(std::span<const std::uint8_t> table, std::uint32_t count,
                   std::array<std::uint32_t, 256>& glyphOf, const std::string& name) {
  std::size_t pos = 0;
  for (std::uint32_t g = 0; g < count; ++g) {
    std::size_t end = pos;
    while (end < table.size() && table[end] != 0xFF) ++end;
    // Also keeps pos = end + 1 within the table for the next glyph.
    if (end == table.size()) fail(name, "the Unicode table is truncated");
    bool inSequence = false;
    while (pos < end) {
      // Neither 0xFE nor 0xFF occurs in UTF-8, so both can be looked for bytewise without cutting
      // a character.
      if (table[pos] == 0xFE) {
        inSequence = true;
        ++pos;
        continue;
      }
      // Decoded even inside a sequence, where the result is dropped, because the call is what
      // advances pos.
      const auto c = decodeUtf8(table, pos, end);
      if (c && !inSequence) mapCodePoint(glyphOf, g, *c);
    }
    pos = end + 1;
  }
}

BitmapFont buildFont(const std::string& name, int width, int height, std::uint32_t count,
                     std::span<const std::uint8_t> glyphs, std::size_t charSize,
                     const std::array<std::uint32_t, 256>& glyphOf) {
  // Rows are padded to whole bytes: a width of 9 takes 2.
  const std::size_t rowBytes = std::size_t(width + 7) / 8;
  // Bit x of a row's mask is pixel x, which the file keeps most significant bit first: each
  // byte goes in with its bits reversed, and the bits past the width are dropped.
  static constexpr auto kReversed = [] {
    std::array<std::uint8_t, 256> t{};
    // For example 0x06 (bits 1 and 2) becomes 0x40 | 0x20 = 0x60.
    for (int v = 0; v < 256; ++v)
      for (int bit = 0; bit < 8; ++bit)
        if (v & (1 << bit)) t[std::size_t(v)] |= std::uint8_t(0x80u >> bit);
    return t;
  }();
  // Shifting a 64-bit value by 64 is undefined, hence the separate case for full width.
  const std::uint64_t widthMask = width >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << width) - 1;
  std::vector<std::uint64_t> rows(std::size_t(256) * std::size_t(height), 0);
  for (int b = 0; b < 256; ++b) {
    std::uint32_t g = glyphOf[b];
    // An unclaimed byte, or every byte when the font has no table, takes the glyph of its own
    // number.
    if (g == kNoGlyph) g = std::uint32_t(b);
    if (g >= count) continue;  // blank
    const std::uint8_t* src = glyphs.data() + std::size_t(g) * charSize;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* line = src + std::size_t(y) * rowBytes;
      std::uint64_t mask = 0;
      // At width 12 the bytes 80 10 reverse to 01 and 08, giving 0x801: pixels 0 and 11.
      for (std::size_t i = 0; i < rowBytes; ++i)
        mask |= std::uint64_t(kReversed[line[i]]) << (8 * i);
      rows[std::size_t(b) * std::size_t(height) + std::size_t(y)] = mask & widthMask;
    }
  }
  return BitmapFont(name, width, height, std::move(rows));
}

BitmapFont parsePsf1(std::span<const std::uint8_t> d, const std::string& name) {
  if (d.size() < 4) fail(name, "the file is truncated");
  const std::uint8_t mode = d[2];
  const int height = d[3];
  if (height < 1 || height > kMaxGlyphSide) {
    fail(name, "glyph height " + std::to_string(height) + " is out of range");
  }
  // Of 512 glyphs, those from 256 up are reachable only through the Unicode table, since buildFont
  // falls back to the byte's own number.
  const std::uint32_t count = (mode & 0x01) ? 512 : 256;
  const std::size_t glyphBytes = std::size_t(count) * std::size_t(height);
  if (d.size() - 4 < glyphBytes) fail(name, "the file is truncated");
  std::array<std::uint32_t, 256> glyphOf;
  glyphOf.fill(kNoGlyph);
  if (mode & 0x06) readPsf1Table(d.subspan(4 + glyphBytes), count, glyphOf, name);
  // Glyphs are 8 pixels wide, one byte per row, so the height is also the glyph's byte size.
  return buildFont(name, 8, height, count, d.subspan(4, glyphBytes), std::size_t(height), glyphOf);
}

BitmapFont parsePsf2(std::span<const std::uint8_t> d, const std::string& name) {
  if (d.size() < 32) fail(name, "the file is truncated");
  const std::uint32_t headerSize = le32(&d[8]);
  const std::uint32_t flags = le32(&d[12]);
  const std::uint32_t count = le32(&d[16]);
  const std::uint32_t charSize = le32(&d[20]);
  const std::uint32_t height = le32(&d[24]);
  const std::uint32_t width = le32(&d[28]);
  // Checked before the sizes are used: the rounding of width below cannot wrap, and the later
  // casts to int keep the values.
  if (width < 1 || width > std::uint32_t(kMaxGlyphSide) || height < 1 ||
      height > std::uint32_t(kMaxGlyphSide)) {
    fail(name, "glyph size " + std::to_string(width) + " x " + std::to_string(height) +
                   " is out of range");
  }
  if (count < 1 || count > kMaxGlyphCount) {
    fail(name, "glyph count " + std::to_string(count) + " is out of range");
  }
  // buildFont steps through a glyph by its own row size, so the stated size must agree: 9 x 16
  // needs 16 * 2 = 32 bytes.
  if (std::uint64_t(charSize) != std::uint64_t(height) * ((width + 7) / 8)) {
    fail(name, "glyph byte size " + std::to_string(charSize) + " does not match " +
                   std::to_string(width) + " x " + std::to_string(height));
  }
  // Must precede the subtraction below, which would wrap for a header larger than the file. A
  // header longer than 32 bytes is accepted and its extra bytes skipped.
  if (headerSize < 32 || headerSize > d.size()) fail(name, "bad header size");
  const std::uint64_t glyphBytes = std::uint64_t(count) * charSize;
  if (d.size() - headerSize < glyphBytes) fail(name, "the file is truncated");
  std::array<std::uint32_t, 256> glyphOf;
  glyphOf.fill(kNoGlyph);
  if (flags & 0x01) {
    readPsf2Table(d.subspan(headerSize + std::size_t(glyphBytes)), count, glyphOf, name);
  }
  return buildFont(name, int(width), int(height), count,
                   d.subspan(headerSize, std::size_t(glyphBytes)), charSize, glyphOf);
}

}  // namespace

BitmapFont::BitmapFont(std::string name, int width, int height, std::vector<std::uint64_t> rows)
    : name_(std::move(name)), width_(width), height_(height), rows_(std::move(rows)) {
  // Tests the members name_ and rows_, as the parameters of those contents have already been moved
  // from.
  if (width < 1 || width > kMaxGlyphSide || height < 1 || height > kMaxGlyphSide) {
    throw FontError("Font \"" + name_ + "\": glyph size out of range");
  }
  if (rows_.size() != std::size_t(256) * std::size_t(height) &&
      rows_.size() != std::size_t(512) * std::size_t(height)) {
    throw FontError("Font \"" + name_ + "\": glyph rows do not match the height");
  }
}

std::vector<std::uint8_t> gunzipLimited(std::span<const std::uint8_t> data, std::size_t limit,
                                        const std::string& name) {
  // zlib counts its input in a 32-bit uInt, so a longer size would be cut by the cast below.
  if (data.size() > 0xFFFFFFFFu) fail(name, "the compressed data is too large");
  z_stream z{};
  // 15 is the largest window; adding 16 makes zlib accept only the gzip wrapper.
  if (inflateInit2(&z, 15 + 16) != Z_OK) fail(name, "cannot start decompression");
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 1 << 15> chunk;
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = chunk.data();
    z.avail_out = uInt(chunk.size());
    rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = chunk.size() - z.avail_out;
    // Z_BUF_ERROR means no progress was possible. With input cut short, inflate first delivers
    // what it can, then returns this with nothing produced, which is reported as truncation.
    if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && produced > 0)) {
      inflateEnd(&z);
      if (rc == Z_BUF_ERROR) fail(name, "the compressed data is truncated");
      fail(name, "the compressed data is corrupt");
    }
    // Tested before appending, so out never grows past the limit however far the data would
    // expand. inflateEnd comes before fail, which throws and would otherwise leave zlib's state
    // allocated.
    if (out.size() + produced > limit) {
      inflateEnd(&z);
      fail(name, "larger than " + std::to_string(limit >> 20) + " MiB when decompressed");
    }
    out.insert(out.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(produced));
  }
  inflateEnd(&z);
  return out;
}

BitmapFont parsePsfFont(std::span<const std::uint8_t> data, const std::string& name) {
  if (data.size() > kMaxFontBytes) fail(name, "the file is too large for a font");
  std::vector<std::uint8_t> inflated;
  if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
    inflated = gunzipLimited(data, kMaxFontBytes, name);
    // The span now views the local vector, which must outlive the parsing; the finished font has
    // rows of its own.
    data = inflated;
  }
  if (data.size() >= 2 && data[0] == 0x36 && data[1] == 0x04) return parsePsf1(data, name);
  if (data.size() >= 4 && le32(data.data()) == 0x864AB572u) return parsePsf2(data, name);
  fail(name, "not a PSF console font");
}

BitmapFont readPsfFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = readFileBytes(path, kMaxFontBytes);
  } catch (const StreamError& e) {
    // Callers thus get a FontError for an unreadable file as for a malformed one.
    throw FontError(e.what());
  }
  return parsePsfFont(bytes, path);
}

}  // namespace tapestra
