#pragma once
// The LZW encoder as the algorithm states it, kept beside the tests as the reference that the
// fast encoder of the program (gif/lzw_encoder.cpp) is checked against, byte for byte.

#include <cstdint>
#include <vector>

#include "gif/lzw_encoder.h"
#include "platform/stream.h"

namespace tapestra::gif {

// The string table of the reference encoder: open addressing over 8009 slots, each holding
// (key << 12) | code with key = prefix * 256 + suffix; a slot of all upper bits set is empty.
class LzwHashTable {
 public:
  static constexpr int kSize = 8009;
  LzwHashTable() { Clear(); }
  void Clear();
  void Store(std::uint32_t key, int code);
  // The code stored for the key, or -1.
  int Lookup(std::uint32_t key) const;

  static int Hash(std::uint32_t key) { return int((key ^ (key >> 4)) % kSize); }
  static int NextProbe(int h) {
    const int d = h == 0 ? 1 : kSize - h;
    h -= d;
    return h < 0 ? h + kSize : h;
  }
  std::uint32_t Slot(int index) const { return slots_[std::size_t(index)]; }

 private:
  std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(kSize);
};

// The same bytes produced by the plain algorithm over LzwHashTable, written one sub-block at a
// time; kept as the reference the fast encoder is checked against.
void encodeLzwReference(Stream& out, const LzwPixels& pixels, int bitsPerPixel);

}  // namespace tapestra::gif
