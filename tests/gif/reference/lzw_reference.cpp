// The encoder as the algorithm states it, over LzwHashTable, one sub-block write at a time.
// The fast encoder (lzw_encoder.cpp) must produce exactly these bytes.

#include <algorithm>
#include <cstring>

#include "gif/gif_exception.h"
#include "lzw_reference.h"

namespace tapestra::gif {

// Codes pixels as LZW: the longest string already in the table is held as a prefix code and sent
// once the next pixel breaks the match. encodeLzwReference hands the pixels in coding order to
// Pixel, which looks up prefix and pixel as one key, emits on a miss and stores the new string.
// Emit packs codes low bit first and Append gathers the bytes into sub-blocks. Reset has to run
// before the first pixel, as it sets the next free code.
void LzwHashTable::Clear() {
  std::fill(slots_.begin(), slots_.end(), 0xFFFFFFFFu);
}

void LzwHashTable::Store(std::uint32_t key, int code) {
  // Prefixes go up to 4094, so the largest key is 4094 * 256 + 255 = 0xFFEFF, below the 0xFFFFF
  // that marks an empty slot.
  int h = Hash(key);
  while ((slots_[std::size_t(h)] >> 12) != 0xFFFFFu) h = NextProbe(h);
  slots_[std::size_t(h)] = (key << 12) | (std::uint32_t(code) & 0xFFFu);
}

int LzwHashTable::Lookup(std::uint32_t key) const {
  int h = Hash(key);
  for (;;) {
    const std::uint32_t slot = slots_[std::size_t(h)];
    if ((slot >> 12) == 0xFFFFFu) return -1;
    if ((slot >> 12) == key) return int(slot & 0xFFFu);
    h = NextProbe(h);
  }
}

namespace {

class ReferenceEncoder {
 public:
  ReferenceEncoder(Stream& out, int initialCodeBits)
      : out_(out),
        initialCodeBits_(initialCodeBits),
        clearCode_(1 << (initialCodeBits - 1)),
        endCode_(clearCode_ + 1),
        codeBits_(initialCodeBits),
        maxCode_((1 << initialCodeBits) - 1) {
    staging_.reserve(256);
  }

  void Reset() {
    table_.Clear();
    nextCode_ = clearCode_ + 2;
    resetPending_ = true;
    Emit(clearCode_);
  }

  void Emit(int code) {
    // One pixel of value 0 at 3 bits gives the codes 4, 0 and 5: 4 | 0 << 3 | 5 << 6 = 0x144, sent
    // as 0x44 and 0x01.
    bitBucket_ |= std::uint32_t(code) << bitCount_;
    bitCount_ += codeBits_;
    while (bitCount_ >= 8) {
      Append(std::uint8_t(bitBucket_));
      bitBucket_ >>= 8;
      bitCount_ -= 8;
    }
    // Tested after the code has gone out, so a clear code still has the old width, and the code
    // sent while nextCode_ is 8 is the last of 3 bits.
    if (nextCode_ > maxCode_ || resetPending_) {
      if (resetPending_) {
        codeBits_ = initialCodeBits_;
        maxCode_ = (1 << codeBits_) - 1;
        resetPending_ = false;
      } else {
        ++codeBits_;
        // nextCode_ stops at 4095, so a limit of 4096 keeps the width at 12.
        maxCode_ = codeBits_ == 12 ? 4096 : (1 << codeBits_) - 1;
      }
    }
    if (code == endCode_) {
      while (bitCount_ > 0) {
        Append(std::uint8_t(bitBucket_));
        bitBucket_ >>= 8;
        bitCount_ -= 8;
      }
      if (!staging_.empty()) FlushBlock();
    }
  }

  void Pixel(int suffix) {
    const std::uint32_t key = std::uint32_t(prefix_) * 256 + std::uint32_t(suffix);
    const int code = table_.Lookup(key);
    if (code >= 0) {
      prefix_ = code;
      return;
    }
    Emit(prefix_);
    prefix_ = suffix;
    // Code 4095 is not assigned: a clear goes out instead, and the pixel just put in prefix_
    // begins the first string after it.
    if (nextCode_ >= 4095) {
      Reset();
    } else {
      table_.Store(key, nextCode_);
      ++nextCode_;
    }
  }

  int prefix_ = 0;
  int endCode() const { return endCode_; }

 private:
  void Append(std::uint8_t byte) {
    staging_.push_back(byte);
    if (staging_.size() == 254) FlushBlock();
  }
  void FlushBlock() {
    out_.writeByte(std::uint8_t(staging_.size()));
    out_.write(staging_.data(), staging_.size());
    staging_.clear();
  }

  Stream& out_;
  const int initialCodeBits_;
  const int clearCode_;
  const int endCode_;
  int codeBits_;
  int maxCode_;
  int nextCode_ = 0;
  bool resetPending_ = false;
  std::uint32_t bitBucket_ = 0;
  int bitCount_ = 0;
  std::vector<std::uint8_t> staging_;
  LzwHashTable table_;
};

}  // namespace

void encodeLzwReference(Stream& out, const LzwPixels& pixels, int bitsPerPixel) {
  if (bitsPerPixel < 0 || bitsPerPixel > 8) throw GIFException("Unsupported colour depth");
  const int minCodeSize = lzwMinCodeSize(bitsPerPixel);
  out.writeByte(std::uint8_t(minCodeSize));
  ReferenceEncoder enc(out, minCodeSize + 1);
  enc.Reset();
  const std::vector<int> rows = codingRowOrder(pixels.height, pixels.interlaced);
  bool first = true;
  for (int y : rows) {
    const std::uint8_t* row = pixels.data + std::size_t(y) * pixels.stride;
    for (int x = 0; x < pixels.width; ++x) {
      if (first) {
        enc.prefix_ = row[x];
        first = false;
      } else {
        enc.Pixel(row[x]);
      }
    }
  }
  // The last string is still pending here; a picture without pixels has none and gives just the
  // clear and end codes.
  if (!first) enc.Emit(enc.prefix_);
  enc.Emit(enc.endCode());
  out.writeByte(0);
}

}  // namespace tapestra::gif
