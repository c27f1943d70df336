#include "gif/gif_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/lzw_encoder.h"

namespace tapestra::gif {

StreamSource::StreamSource(Stream& stream)
    : stream_(stream), pos_(stream.position()), size_(stream.size()) {}

int StreamSource::readByte() {
  std::uint8_t b;
  if (stream_.read(&b, 1) != 1) return -1;
  ++pos_;
  return b;
}

std::size_t StreamSource::read(std::uint8_t* buffer, std::size_t count) {
  const std::size_t n = count ? stream_.read(buffer, count) : 0;
  pos_ += std::int64_t(n);
  return n;
}

void StreamSource::skip(std::int64_t count) {
  if (count <= 0) return;
  seek(pos_ + std::min(count, remaining()));
}

void StreamSource::seek(std::int64_t position) {
  stream_.seek(position);
  pos_ = position;
}

namespace {

constexpr int kTableSize = 4096;
constexpr int kStackSize = 8192;
constexpr int kMaxCodeSize = 11;  // codes of at most 12 bits

// One image's decoder. Two ways of producing a code's string share the tables:
// - the exact way walks prefix/suffix onto the pixel stack, entry by entry;
// - while the table is known to be sound (every code seen so far was at most the next free
//   code, so each entry's string is the previous string plus one pixel), an entry's string
//   also lies in the output already, and is copied from there in one go.
// Anything unusual (a code beyond the next free one, a code other than a pixel right after a
// clear code) drops to the exact way until the next clear code, so damaged data decodes as the
// table says.
class LzwDecoder {
 public:
  LzwDecoder(ByteSource& source, int codeSize, const DecoderWarning& warn)
      : source_(source), warn_(warn), codeSize_(codeSize) {
    clearCode_ = 1 << codeSize;
    endCode_ = clearCode_ + 1;
    codeWidth_ = codeSize + 1;
    widthLimit_ = 2 * clearCode_;
    nextFree_ = clearCode_ + 2;
  }

  // Fills out[0, total) in order; returns how many pixels were produced.
  std::size_t fill(std::uint8_t* out, std::size_t total);
  // The one request after the filling: with well-formed data it reads the end code.
  void finish();
  // Moves past the rest of the data sub-blocks, unless the terminator was already read.
  void skipRest();

 private:
  int readCode();
  bool refill();
  void resetTable();
  // After a clear code: a fresh table and the first code that is not another clear code.
  int restartAfterClear() {
    resetTable();
    int code;
    do code = readCode();
    while (code == clearCode_);
    return code;
  }
  // The exact way: the string of a code other than clear and end onto the stack.
  void stackString(int code);
  void push(int pixel) {
    if (sp_ >= kStackSize) throw GIFException("Circular decoder table entry");
    stack_[sp_++] = std::uint8_t(pixel);
  }
  void addEntry(int prefix, int firstPixel, std::uint32_t start, std::uint32_t length) {
    if (nextFree_ < kTableSize) {
      prefix_[nextFree_] = std::uint16_t(prefix);
      suffix_[nextFree_] = std::uint8_t(firstPixel);
      start_[nextFree_] = start;
      length_[nextFree_] = length;
      ++nextFree_;
      if (nextFree_ >= widthLimit_ && widthLimit_ < kTableSize) {
        widthLimit_ *= 2;
        ++codeWidth_;
      }
    }
  }
  // Ends the image data at an end code: the sub-blocks left are skipped.
  void endOfData() {
    ended_ = true;
    skipRest();
  }

  ByteSource& source_;
  const DecoderWarning& warn_;
  int codeSize_;
  int clearCode_, endCode_, codeWidth_, widthLimit_, nextFree_;
  int previous_ = 0;
  int firstChar_ = 0;
  bool sound_ = true;
  // Where the previous code's string lies in the output (sound table only).
  std::uint32_t prevStart_ = 0, prevLength_ = 0;

  std::array<std::uint16_t, kTableSize> prefix_{};
  std::array<std::uint8_t, kTableSize> suffix_{};
  std::array<std::uint32_t, kTableSize> start_{};
  std::array<std::uint32_t, kTableSize> length_{};
  std::array<std::uint8_t, kStackSize> stack_{};
  int sp_ = 0;

  // 2 bytes kept from the last sub-block, up to 255 new ones, and slack so that a code can be
  // gathered with three byte loads.
  std::array<std::uint8_t, 2 + 255 + 3> buffer_{};
  int bitPos_ = 0;
  int validBits_ = 0;
  int validBytes_ = 2;
  bool firstRequest_ = true;
  bool done_ = false;
  bool terminatorSeen_ = false;
  bool exhausted_ = false;  // a code request came back negative: nothing more is read
  bool ended_ = false;      // the end code was read
};

bool LzwDecoder::refill() {
  // Codes run across sub-blocks: the two last bytes stay in front of the new ones.
  buffer_[0] = buffer_[std::size_t(validBytes_ - 2)];
  buffer_[1] = buffer_[std::size_t(validBytes_ - 1)];
  int length = source_.readByte();
  if (length < 0) return false;
  if (length == 0) {
    done_ = true;
    terminatorSeen_ = true;
  }
  if (length > source_.remaining()) {
    warn_("Premature end of data");
    length = int(source_.remaining());
  }
  const int got = int(source_.read(buffer_.data() + 2, std::size_t(length)));
  bitPos_ = bitPos_ - validBits_ + 16;
  validBytes_ = got + 2;
  validBits_ = 8 * validBytes_;
  return true;
}

inline int LzwDecoder::readCode() {
  if (firstRequest_) {
    // The tables are set up by a clear code before the first real code.
    firstRequest_ = false;
    return clearCode_;
  }
  if (exhausted_) return -1;
  // Refill until the whole code is buffered: a sub-block may be shorter than a code.
  while (bitPos_ + codeWidth_ > validBits_) {
    if (done_) {
      if (bitPos_ >= validBits_) warn_("Decoder bit buffer under-run");
      exhausted_ = true;
      return -1;
    }
    if (!refill()) {
      exhausted_ = true;
      return -1;
    }
  }
  const std::size_t byte = std::size_t(bitPos_ >> 3);
  const std::uint32_t bits = std::uint32_t(buffer_[byte]) | std::uint32_t(buffer_[byte + 1]) << 8 |
                             std::uint32_t(buffer_[byte + 2]) << 16;
  const int code = int((bits >> (bitPos_ & 7)) & ((1u << codeWidth_) - 1));
  bitPos_ += codeWidth_;
  return code;
}

void LzwDecoder::resetTable() {
  for (int i = 0; i < clearCode_; ++i) {
    prefix_[std::size_t(i)] = 0;
    suffix_[std::size_t(i)] = std::uint8_t(i);
  }
  std::fill(prefix_.begin() + clearCode_, prefix_.end(), std::uint16_t(0));
  std::fill(suffix_.begin() + clearCode_, suffix_.end(), std::uint8_t(0));
  codeWidth_ = codeSize_ + 1;
  widthLimit_ = 2 * clearCode_;
  nextFree_ = clearCode_ + 2;
  sp_ = 0;
}

void LzwDecoder::stackString(int code) {
  const int incoming = code;
  if (code >= nextFree_) {
    push(firstChar_);
    code = previous_;
  }
  while (code >= clearCode_) {
    push(suffix_[std::size_t(code)]);
    if (prefix_[std::size_t(code)] == code) throw GIFException("Circular decoder table entry");
    code = prefix_[std::size_t(code)];
  }
  firstChar_ = suffix_[std::size_t(code)];
  push(firstChar_);
  addEntry(previous_, firstChar_, 0, 0);
  previous_ = incoming;
}

std::size_t LzwDecoder::fill(std::uint8_t* out, std::size_t total) {
  std::size_t n = 0;
  while (n < total) {
    if (sp_ > 0) {
      while (sp_ > 0 && n < total) out[n++] = stack_[std::size_t(--sp_)];
      continue;
    }
    int code;
    if (!firstRequest_ && bitPos_ + codeWidth_ <= validBits_) {
      // The common case of readCode, kept here in the loop.
      const std::uint8_t* p = buffer_.data() + (bitPos_ >> 3);
      const std::uint32_t bits = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                 std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
      code = int((bits >> (bitPos_ & 7)) & ((1u << codeWidth_) - 1));
      bitPos_ += codeWidth_;
    } else {
      code = readCode();
    }

    if (sound_ && unsigned(code) < unsigned(clearCode_)) {
      // A pixel as it stands (a negative answer is no pixel).
      out[n] = std::uint8_t(code);
      firstChar_ = code;
      addEntry(previous_, code, prevStart_, prevLength_ + 1);
      previous_ = code;
      prevStart_ = std::uint32_t(n);
      prevLength_ = 1;
      ++n;
      continue;
    }
    if (sound_ && code > endCode_ && code <= nextFree_) {
      // The string of `code` is already in the output, or (code == next free) it is the
      // previous string followed by its own first pixel.
      const bool repeatFirst = code == nextFree_;
      const std::uint32_t from = repeatFirst ? prevStart_ : start_[std::size_t(code)];
      const std::uint32_t length = repeatFirst ? prevLength_ + 1 : length_[std::size_t(code)];
      const std::uint8_t first = out[from];
      const std::size_t copy = repeatFirst ? length - 1 : length;
      const std::size_t room = total - n;
      const std::uint32_t at = std::uint32_t(n);
      // The source lies wholly before n, so a copy of whole words that reads past the string's
      // end still writes the string's own bytes first.
      if (copy <= 16 && room >= 16) {
        std::uint64_t a, b;
        std::memcpy(&a, out + from, 8);
        std::memcpy(out + n, &a, 8);
        if (copy > 8) {
          std::memcpy(&b, out + from + 8, 8);
          std::memcpy(out + n + 8, &b, 8);
        }
      } else {
        std::memmove(out + n, out + from, std::min(copy, room));
      }
      if (length > room) {
        // The rest would wait on the pixel stack; the image is full, so it is dropped, and
        // the request after the filling finds it there instead of reading a code.
        n = total;
        sp_ = 1;
      } else {
        n += copy;
        if (repeatFirst) out[n++] = first;
      }
      firstChar_ = first;
      addEntry(previous_, first, prevStart_, prevLength_ + 1);
      previous_ = code;
      prevStart_ = at;
      prevLength_ = length;
      continue;
    }

    if (code < 0) break;
    if (code == clearCode_) {
      code = restartAfterClear();
      if (code < 0) break;
      // The first code after a clear code is a pixel as it stands.
      previous_ = firstChar_ = code;
      sound_ = code < clearCode_;
      prevStart_ = std::uint32_t(n);
      prevLength_ = 1;
      out[n++] = std::uint8_t(code);
      continue;
    }
    if (code == endCode_) {
      endOfData();
      break;
    }
    sound_ = false;
    stackString(code);
  }
  // Whole-word copies may have run up to 16 bytes past the last pixel; those pixels were not
  // reached and go back to 0.
  std::fill(out + n, out + std::min(total, n + 16), std::uint8_t(0));
  return n;
}

void LzwDecoder::finish() {
  if (ended_) return;
  if (sp_ > 0) {
    --sp_;
    return;
  }
  int code = readCode();
  if (code < 0) return;
  if (code == clearCode_) {
    restartAfterClear();
    return;
  }
  if (code == endCode_) {
    endOfData();
    return;
  }
  stackString(code);
}

void LzwDecoder::skipRest() {
  if (terminatorSeen_) return;
  for (;;) {
    const int length = source_.readByte();
    if (length <= 0) break;
    source_.skip(length);
  }
  terminatorSeen_ = true;
  done_ = true;
}

// Puts the rows of an interlaced image, which arrive in the four passes, in place.
void deinterlace(const std::uint8_t* linear, std::uint8_t* pixels, int width, int height) {
  const std::size_t w = std::size_t(width);
  std::size_t row = 0;
  for (int y : codingRowOrder(height, true)) {
    std::memcpy(pixels + std::size_t(y) * w, linear + row * w, w);
    ++row;
  }
}

}  // namespace

void decodeImageData(ByteSource& source, std::uint8_t* pixels, int width, int height,
                     bool interlaced, const DecoderWarning& warn) {
  const int codeSize = source.readByte();
  if (codeSize < 0) return;
  if (codeSize > kMaxCodeSize) throw GIFException("LZW code size out of range");
  const std::size_t total = std::size_t(width) * std::size_t(height);
  auto decoder = std::make_unique<LzwDecoder>(source, codeSize, warn);
  // Rows of no pixels (a 0-wide logical screen) have nothing to reorder.
  if (interlaced && height > 1 && total > 0) {
    std::vector<std::uint8_t> linear(total, 0);
    decoder->fill(linear.data(), total);
    deinterlace(linear.data(), pixels, width, height);
  } else {
    decoder->fill(pixels, total);
  }
  decoder->finish();
  // Whatever the codes said, the next block starts after the terminator.
  decoder->skipRest();
}

}  // namespace tapestra::gif
