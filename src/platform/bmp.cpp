/*
 * Reads uncompressed BMP data into a Bitmap and writes one back. Reading first validates the
 * headers, then picks a pixel format, then copies rows as they stand or, for unusual bit-field
 * layouts, decodes them pixel by pixel into 32 bits. Writing first converts a copy of the picture
 * if its format differs from the requested one, then emits the headers, any masks or palette, and
 * the rows bottom-up. The readers turn stream and bitmap errors into BmpError, while the writers
 * let stream errors through.
 */
#include "platform/bmp.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/byte_order.h"

namespace tapestra {

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;

// Reinterprets the bits as two's complement: 0xFFFFFFFE becomes -2, which as a height means two
// rows stored top-down.
std::int32_t sle32(const std::uint8_t* p) {
  return std::int32_t(le32(p));
}

[[noreturn]] void fail(const std::string& what) {
  throw BmpError("BMP file: " + what);
}

// Positions are absolute from the start of the stream, so callers need not care where the last
// read ended. A short read counts as truncation.
void readAt(Stream& in, std::int64_t position, void* buffer, std::size_t count) {
  in.seek(position);
  if (in.read(buffer, count) != count) fail("the file is truncated");
}

// One channel of a bit-field layout: where it sits and how wide it is.
struct Channel {
  int shift = 0;
  int width = 0;
  std::uint8_t extract(std::uint32_t v) const {
    // An absent channel reads as 0; this also keeps `max` from being 0 in the division below.
    if (width == 0) return 0;
    const std::uint32_t max = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1);
    // Scales 0..max to 0..255 with rounding: for 5 bits, 16 gives (16 * 255 + 15) / 31 = 132 and
    // 31 gives 255. The product needs 64 bits when a channel is wide.
    const std::uint64_t x = (v >> shift) & max;
    return std::uint8_t((x * 255 + max / 2) / max);
  }
};

Channel channelOf(std::uint32_t mask, int bits) {
  if (mask == 0) return {};
  // The test for 32 bits avoids a shift by the full width of the mask, which is undefined.
  if (bits < 32 && (mask >> bits) != 0) fail("a colour mask exceeds the pixel size");
  const int shift = std::countr_zero(mask);
  const int width = std::popcount(mask);
  // The run of ones from the lowest set bit must account for all set bits. 0x07E0 gives shift 5
  // and width 6; 0x05 has two bits set but a run of one, and is refused.
  if (std::countr_one(mask >> shift) != width) fail("a colour mask is not contiguous");
  return {shift, width};
}

// Header fields widened to 64 bits where they enter size arithmetic. For palettised files,
// readHeader leaves `colorsUsed` as the actual number of entries, never 0.
struct Header {
  std::int64_t dataOffset = 0;
  std::uint32_t infoSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: top-down
  int bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t colorsUsed = 0;
  std::uint32_t masks[3] = {0, 0, 0};
  std::int64_t paletteOffset = 0;
  int paletteEntrySize = 4;
};

Header readHeader(Stream& in, std::int64_t fileSize) {
  std::uint8_t fh[kFileHeaderSize];
  readAt(in, 0, fh, sizeof fh);
  if (fh[0] != 'B' || fh[1] != 'M') fail("not a BMP file");
  Header h;
  h.dataOffset = le32(fh + 10);
  std::uint8_t sizeBytes[4];
  readAt(in, kFileHeaderSize, sizeBytes, 4);
  h.infoSize = le32(sizeBytes);
  // 12 is the old core header with 16-bit sizes and no compression field. The upper bound also
  // limits the buffer allocated next.
  if (h.infoSize != 12 && (h.infoSize < kInfoHeaderSize || h.infoSize > 1024)) {
    fail("unknown header size " + std::to_string(h.infoSize));
  }
  // Read again from its start, size field included, so that indexes into `info` are offsets within
  // the header.
  std::vector<std::uint8_t> info(h.infoSize);
  readAt(in, kFileHeaderSize, info.data(), info.size());
  int planes;
  if (h.infoSize == 12) {
    h.width = le16(&info[4]);
    h.height = le16(&info[6]);
    planes = int(le16(&info[8]));
    h.bits = int(le16(&info[10]));
    h.paletteEntrySize = 3;
  } else {
    h.width = sle32(&info[4]);
    h.height = sle32(&info[8]);
    planes = int(le16(&info[12]));
    h.bits = int(le16(&info[14]));
    h.compression = le32(&info[16]);
    h.colorsUsed = le32(&info[32]);
  }
  if (planes != 1) fail("plane count " + std::to_string(planes) + " is not 1");
  switch (h.bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      fail(std::to_string(h.bits) + " bits per pixel are not supported");
  }
  if (h.compression == kBiRle8 || h.compression == kBiRle4) {
    fail("run-length compressed files are not supported");
  }
  if (h.compression != kBiRgb && h.compression != kBiBitfields) {
    fail("compression type " + std::to_string(h.compression) + " is not supported");
  }
  if (h.compression == kBiBitfields && h.bits != 16 && h.bits != 32) {
    fail("bit fields need 16 or 32 bits per pixel");
  }
  // INT32_MIN is refused because its negation does not fit the int that readPixels uses for the
  // height.
  if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) {
    fail("bad picture size " + std::to_string(h.width) + " x " + std::to_string(h.height));
  }
  // Both factors are below 2^31, so the 64-bit product cannot overflow.
  const std::int64_t rows = h.height < 0 ? -h.height : h.height;
  if (h.width * rows > kMaxBitmapPixels) {
    fail("picture of " + std::to_string(h.width) + " x " + std::to_string(rows) +
         " pixels is too large");
  }

  std::int64_t afterHeader = kFileHeaderSize + std::int64_t(h.infoSize);
  if (h.compression == kBiBitfields) {
    // From 52 bytes on, the header itself contains the three masks at offset 40; a shorter one is
    // followed by them, which moves the earliest place for pixel data 12 bytes on.
    if (h.infoSize >= 52) {
      for (int i = 0; i < 3; ++i) h.masks[i] = le32(&info[40 + 4 * i]);
    } else {
      std::uint8_t m[12];
      readAt(in, afterHeader, m, sizeof m);
      for (int i = 0; i < 3; ++i) h.masks[i] = le32(m + 4 * i);
      afterHeader += 12;
    }
  }
  h.paletteOffset = afterHeader;
  if (h.bits <= 8) {
    const std::uint32_t maxColors = 1u << h.bits;
    if (h.colorsUsed > maxColors) {
      fail("palette of " + std::to_string(h.colorsUsed) + " colours for " + std::to_string(h.bits) +
           " bits per pixel");
    }
    // A count of 0 stands for the full palette. With 8 bits and a 40-byte header the palette then
    // ends at 54 + 256 * 4 = 1078; with a core header and 3-byte entries, at 26 + 768 = 794.
    if (h.colorsUsed == 0 || h.infoSize == 12) h.colorsUsed = maxColors;
    const std::int64_t paletteEnd = afterHeader + std::int64_t(h.colorsUsed) * h.paletteEntrySize;
    if (paletteEnd > fileSize) fail("the file is truncated");
    // Pixel data may start after a gap but must not overlap the palette.
    if (h.dataOffset < paletteEnd) fail("bad pixel data offset");
  } else if (h.dataOffset < afterHeader) {
    fail("bad pixel data offset");
  }
  return h;
}

// The format of `bits` bits per pixel (15: 5-5-5, 16: 5-6-5); other values can only come from
// a writer's caller, since the reader refuses them in the header.
PixelFormat formatOfBits(int bits) {
  switch (bits) {
    case 1:
      return PixelFormat::Bits1;
    case 4:
      return PixelFormat::Bits4;
    case 8:
      return PixelFormat::Bits8;
    case 15:
      return PixelFormat::Bits15;
    case 16:
      return PixelFormat::Bits16;
    case 24:
      return PixelFormat::Bits24;
    case 32:
      return PixelFormat::Bits32;
    default:
      throw BmpError("BMP files cannot be written with " + std::to_string(bits) +
                     " bits per pixel");
  }
}

// Chooses the Bitmap format and sets `decode` when the file's rows cannot be copied as they are.
// `channels` (red, green, blue) is filled for bit-field files only, and readPixels uses it only
// when `decode` is set.
PixelFormat formatOf(const Header& h, Channel (&channels)[3], bool& decode) {
  decode = false;
  if (h.bits <= 8 || h.bits == 24) return formatOfBits(h.bits);
  // 16 bits without masks means 5-5-5 in a BMP file, whereas formatOfBits takes 16 as 5-6-5, so it
  // cannot be used here.
  if (h.compression == kBiRgb) return h.bits == 16 ? PixelFormat::Bits15 : PixelFormat::Bits32;
  for (int i = 0; i < 3; ++i) channels[i] = channelOf(h.masks[i], h.bits);
  const std::uint32_t* m = h.masks;
  if (h.bits == 16) {
    if (m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F) return PixelFormat::Bits15;
    if (m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F) return PixelFormat::Bits16;
  } else if (m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF) {
    return PixelFormat::Bits32;
  }
  decode = true;
  return PixelFormat::Bits32;
}

Bitmap readPixels(Stream& in, std::int64_t fileSize) {
  const Header h = readHeader(in, fileSize);
  const int width = int(h.width);
  const int height = int(h.height < 0 ? -h.height : h.height);
  // Rows are padded to 32 bits: 3 pixels of 24 bits are 72 bits, giving (72 + 31) / 32 * 4 = 12
  // bytes.
  const std::int64_t fileStride = ((h.width * h.bits + 31) / 32) * 4;
  // Done before the Bitmap is made, so a tiny file claiming a huge picture fails without a large
  // allocation.
  if (h.dataOffset > fileSize || fileSize - h.dataOffset < fileStride * height) {
    fail("the file is truncated");
  }

  Channel channels[3];
  bool decode;
  const PixelFormat format = formatOf(h, channels, decode);
  Bitmap picture(width, height, format);

  if (h.bits <= 8) {
    std::vector<std::uint8_t> raw(std::size_t(h.colorsUsed) * h.paletteEntrySize);
    readAt(in, h.paletteOffset, raw.data(), raw.size());
    auto& palette = picture.palette();
    // May be shorter than 2^bits; pixels whose index has no entry read as black.
    palette.resize(h.colorsUsed);
    for (std::size_t i = 0; i < palette.size(); ++i) {
      // Entries are stored blue, green, red. A fourth byte, where present, is skipped by the entry
      // size.
      const std::uint8_t* e = &raw[i * h.paletteEntrySize];
      palette[i] = rgb(e[2], e[1], e[0]);
    }
  }

  std::vector<std::uint8_t> row(static_cast<std::size_t>(fileStride));
  // Must follow the palette read, which moves the stream position; after this the rows are read in
  // sequence.
  in.seek(h.dataOffset);
  const std::size_t copy = std::min<std::size_t>(row.size(), std::size_t(picture.stride()));
  for (int i = 0; i < height; ++i) {
    if (in.read(row.data(), row.size()) != row.size()) fail("the file is truncated");
    // A positive height means the bottom row comes first: with 3 rows, file row 0 goes to y = 2.
    const int y = h.height < 0 ? i : height - 1 - i;
    if (!decode) {
      std::memcpy(picture.scanLine(y), row.data(), copy);
      continue;
    }
    std::uint8_t* out = picture.scanLine(y);
    const int bytes = h.bits / 8;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &row[std::size_t(x) * bytes];
      const std::uint32_t v = bytes == 2 ? le16(p) : le32(p);
      // Bits32 rows hold blue, green, red and an unused byte, while the channels are in mask
      // order, red first.
      out[4 * x] = channels[2].extract(v);
      out[4 * x + 1] = channels[1].extract(v);
      out[4 * x + 2] = channels[0].extract(v);
      out[4 * x + 3] = 0;
    }
  }
  return picture;
}

// Expects a non-empty picture already in one of the formats formatOfBits returns; writeBmp sees to
// both.
void writeConverted(const Bitmap& p, Stream& out) {
  const PixelFormat f = p.format();
  // 5-5-5 pixels occupy 16 bits in the file and need no masks; 5-6-5 has to be declared through
  // bit fields.
  const int fileBits = f == PixelFormat::Bits15 ? 16 : bitsPerPixel(f);
  const bool bitfields = f == PixelFormat::Bits16;
  const std::uint32_t colors = isPalettised(f) ? (1u << fileBits) : 0;
  // Also the offset of the pixel data: 54 for plain files, 66 with masks, 1078 with an 8-bit
  // palette.
  const std::uint32_t headerBytes =
      kFileHeaderSize + kInfoHeaderSize + (bitfields ? 12 : 0) + colors * 4;
  const std::uint64_t imageBytes = std::uint64_t(p.stride()) * std::uint64_t(p.height());
  // The file stores its sizes in 32-bit fields, so the sum is formed in 64 bits and checked before
  // it is narrowed.
  if (headerBytes + imageBytes > 0xFFFFFFFFu) throw BmpError("Picture too large for a BMP file");

  std::vector<std::uint8_t> head(headerBytes, 0);
  head[0] = 'B';
  head[1] = 'M';
  put32(&head[2], std::uint32_t(headerBytes + imageBytes));
  put32(&head[10], headerBytes);
  std::uint8_t* info = &head[kFileHeaderSize];
  put32(info, kInfoHeaderSize);
  put32(info + 4, std::uint32_t(p.width()));
  put32(info + 8, std::uint32_t(p.height()));  // bottom-up
  put16(info + 12, 1);
  put16(info + 14, std::uint32_t(fileBits));
  put32(info + 16, bitfields ? kBiBitfields : kBiRgb);
  put32(info + 20, std::uint32_t(imageBytes));
  put32(info + 24, 3780);  // 96 dots per inch
  put32(info + 28, 3780);
  put32(info + 32, colors);
  std::uint8_t* extra = info + kInfoHeaderSize;
  if (bitfields) {
    put32(extra, 0xF800);
    put32(extra + 4, 0x07E0);
    put32(extra + 8, 0x001F);
    extra += 12;
  }
  // The full 2^bits entries are written, missing ones as black, to match the count in the header.
  // The fourth byte keeps the zero from `head`.
  for (std::uint32_t i = 0; i < colors; ++i) {
    const Color c = i < p.palette().size() ? p.palette()[i] : kBlack;
    extra[4 * i] = blueOf(c);
    extra[4 * i + 1] = greenOf(c);
    extra[4 * i + 2] = redOf(c);
  }
  out.write(head.data(), head.size());
  // Bitmap rows already have the 32-bit padding that BMP demands, so they go out whole.
  for (int y = p.height() - 1; y >= 0; --y) out.write(p.scanLine(y), std::size_t(p.stride()));
}

}  // namespace

Bitmap readBmp(Stream& in) {
  try {
    return readPixels(in, in.size());
  } catch (const StreamError& e) {
    throw BmpError(std::string("BMP file: ") + e.what());
  } catch (const BitmapError& e) {
    throw BmpError(std::string("BMP file: ") + e.what());
  }
}

Bitmap readBmpFile(const std::string& path) {
  try {
    // Opening the file can raise StreamError here, while readBmp has already turned its own stream
    // failures into BmpError, to which the path is added below.
    FileStream in(path, FileStream::Mode::Read);
    return readBmp(in);
  } catch (const StreamError& e) {
    throw BmpError(e.what());
  } catch (const BmpError& e) {
    throw BmpError(std::string(e.what()) + " (\"" + path + "\")");
  }
}

void writeBmp(const Bitmap& picture, Stream& out, int bits) {
  const PixelFormat target = formatOfBits(bits);
  if (picture.empty()) throw BmpError("An empty picture cannot be written as a BMP file");
  if (picture.format() == target) {
    writeConverted(picture, out);
    return;
  }
  // The caller's picture is const, so the conversion works on a copy.
  Bitmap converted = picture;
  converted.setFormat(target);
  writeConverted(converted, out);
}

void writeBmpFile(const Bitmap& picture, const std::string& path, int bits) {
  // Called only for its exception: an unsupported depth is refused before any file is created.
  formatOfBits(bits);
  AtomicFile file(path);
  writeBmp(picture, file.stream(), bits);
  // Reached only when the whole picture was written; an exception above leaves without committing.
  file.commit();
}

}  // namespace tapestra
