#pragma once
// What the reader is willing to keep from one file. A GIF file is small next to what it can
// describe (a 30-byte file may declare a 65535 x 65535 frame), so the bounds are checked before
// anything is allocated.

#include <cstdint>

namespace tapestra::gif {

// Pixels of one image: 64 megapixels.
constexpr std::int64_t kMaxImagePixels = std::int64_t(64) << 20;
// Everything one load keeps: pixels, text, data sub-blocks and kBlockCharge per block object.
constexpr std::int64_t kMaxLoadBytes = std::int64_t(256) << 20;
// The charge for one image, extension or data block object, above its own bytes.
constexpr std::int64_t kBlockCharge = 1024;
// Files are read into memory whole before they are parsed, up to this size.
constexpr std::int64_t kMaxFileBytes = std::int64_t(256) << 20;

}  // namespace tapestra::gif
