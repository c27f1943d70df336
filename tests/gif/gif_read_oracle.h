#pragma once
// Helpers of the reader tests: fixtures from tests/data/gif, loading into our tree with the
// warnings collected, and giflib's view of the same bytes (an independent decoder).

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "platform/stream.h"

namespace tapestra::gif::testing {

using ByteVec = std::vector<std::uint8_t>;

inline std::string fixturePath(const std::string& name) {
  return std::string(TAPESTRA_TEST_DATA) + "/gif/" + name;
}

inline ByteVec fixture(const std::string& name) {
  return readFileBytes(fixturePath(name), 1 << 20);
}

// Loads the bytes; the warnings in order, the error message ("" when none).
struct Loaded {
  std::vector<std::string> warnings;
  std::string error;
};

inline Loaded loadBytes(GifImage& gif, const ByteVec& bytes) {
  Loaded result;
  gif.OnWarning = [&](const GifObject*, GifSeverity, const std::string& m) {
    result.warnings.push_back(m);
  };
  MemoryStream in(bytes);
  try {
    gif.LoadFromStream(in);
  } catch (const GIFException& e) {
    result.error = e.what();
  }
  gif.OnWarning = nullptr;
  return result;
}

struct OracleImage {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  ByteVec pixels;
  std::vector<Color> localTable;
};

struct Oracle {
  int error = 0;  // giflib's error code, or -1 for a failure without one
  bool ok() const { return error == 0; }
  int screenWidth = 0, screenHeight = 0;
  std::vector<Color> globalTable;
  std::vector<OracleImage> images;
};

inline std::vector<Color> colorsOf(const ColorMapObject* map) {
  std::vector<Color> out;
  if (map)
    for (int i = 0; i < map->ColorCount; ++i)
      out.push_back(rgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
  return out;
}

// giflib's DGifSlurp over the bytes: every image with its pixels in row order.
inline Oracle giflibDecode(const ByteVec& file) {
  struct Reader {
    const ByteVec* data;
    std::size_t pos;
  } reader{&file, 0};
  auto readFn = [](GifFileType* g, GifByteType* buf, int n) -> int {
    auto* r = static_cast<Reader*>(g->UserData);
    const std::size_t take = std::min<std::size_t>(r->data->size() - r->pos, std::size_t(n));
    std::copy_n(r->data->data() + r->pos, take, buf);
    r->pos += take;
    return int(take);
  };
  Oracle o;
  int err = 0;
  GifFileType* g = DGifOpen(&reader, readFn, &err);
  if (!g) {
    o.error = err ? err : -1;
    return o;
  }
  if (DGifSlurp(g) != GIF_OK) o.error = g->Error ? g->Error : -1;
  if (o.ok()) {
    o.screenWidth = g->SWidth;
    o.screenHeight = g->SHeight;
    o.globalTable = colorsOf(g->SColorMap);
    for (int i = 0; i < g->ImageCount; ++i) {
      const SavedImage& s = g->SavedImages[i];
      OracleImage im;
      im.left = s.ImageDesc.Left;
      im.top = s.ImageDesc.Top;
      im.width = s.ImageDesc.Width;
      im.height = s.ImageDesc.Height;
      im.interlaced = s.ImageDesc.Interlace;
      im.pixels.assign(s.RasterBits, s.RasterBits + std::size_t(im.width) * im.height);
      im.localTable = colorsOf(s.ImageDesc.ColorMap);
      o.images.push_back(std::move(im));
    }
  }
  DGifCloseFile(g, &err);
  return o;
}

inline std::vector<Color> tableColors(const GifColorMap& map) {
  std::vector<Color> out;
  for (int i = 0; i < map.EntryCount(); ++i) out.push_back(map.Colors(i));
  return out;
}

inline ByteVec pixelsOf(const GifSubImage& s) {
  return s.Empty() ? ByteVec{} : ByteVec(s.Data(), s.Data() + s.DataSize());
}

// The images of our tree that carry a picture (giflib lists only those).
inline std::vector<const GifSubImage*> pictures(const GifImage& gif) {
  std::vector<const GifSubImage*> out;
  for (int i = 0; i < gif.Images().Count(); ++i)
    if (!gif.Images().SubImages(i)->Empty()) out.push_back(gif.Images().SubImages(i));
  return out;
}

// LZW codes packed as the decoder reads them (LSB first, the width following the table).
class CodeWriter {
 public:
  explicit CodeWriter(int codeSize) : size_(codeSize), clear_(1 << codeSize) { reset(); }
  int clear() const { return clear_; }
  int next() const { return next_; }
  int width() const { return width_; }
  int end() const { return clear_ + 1; }
  void emit(int code) {
    acc_ |= std::uint64_t(code) << bits_;
    bits_ += width_;
    while (bits_ >= 8) {
      out_.push_back(std::uint8_t(acc_));
      acc_ >>= 8;
      bits_ -= 8;
    }
    if (code == clear_) {
      reset();
    } else if (code != clear_ + 1) {
      if (first_) {
        first_ = false;
      } else if (next_ < 4096) {
        ++next_;
        if (next_ >= limit_ && limit_ < 4096) {
          limit_ *= 2;
          ++width_;
        }
      }
    }
  }
  // Literal codes only, with a clear code before the width would grow.
  void literals(const ByteVec& pixels) {
    emit(clear_);
    for (std::uint8_t p : pixels) {
      if (next_ >= limit_ - 1) emit(clear_);
      emit(p);
    }
  }
  // Minimum code size, the codes in sub-blocks of `block` bytes, and (optionally) the
  // terminator.
  ByteVec data(std::size_t block = 255, bool terminator = true) {
    ByteVec codes = out_;
    if (bits_) codes.push_back(std::uint8_t(acc_));
    ByteVec d{std::uint8_t(size_)};
    for (std::size_t i = 0; i < codes.size(); i += block) {
      const std::size_t n = std::min(block, codes.size() - i);
      d.push_back(std::uint8_t(n));
      d.insert(d.end(), codes.begin() + std::ptrdiff_t(i), codes.begin() + std::ptrdiff_t(i + n));
    }
    if (terminator) d.push_back(0);
    return d;
  }

 private:
  void reset() {
    width_ = size_ + 1;
    limit_ = 2 * clear_;
    next_ = clear_ + 2;
    first_ = true;
  }
  int size_, clear_;
  int width_ = 0, limit_ = 0, next_ = 0;
  bool first_ = true;
  std::uint64_t acc_ = 0;
  int bits_ = 0;
  ByteVec out_;
};

}  // namespace tapestra::gif::testing
