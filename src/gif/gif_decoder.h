#pragma once
// The LZW decoder of GIF image data, over a small byte-source interface so that it can read
// from any stream and be tested on its own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/stream.h"

namespace tapestra::gif {

// Where image data comes from: the minimum code size byte and the data sub-blocks after it.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // One byte, or -1 at the end.
  virtual int readByte() = 0;
  // Up to `count` bytes; fewer only at the end.
  virtual std::size_t read(std::uint8_t* buffer, std::size_t count) = 0;
  // Bytes still to come.
  virtual std::int64_t remaining() const = 0;
  // Moves past `count` bytes, or to the end when fewer are left.
  virtual void skip(std::int64_t count) = 0;
};

// A ByteSource over a platform Stream. It keeps the position and size itself, so that the
// per-sub-block "bytes left" question costs no seek on file streams.
class StreamSource : public ByteSource {
 public:
  explicit StreamSource(Stream& stream);
  int readByte() override;
  std::size_t read(std::uint8_t* buffer, std::size_t count) override;
  std::int64_t remaining() const override { return size_ > pos_ ? size_ - pos_ : 0; }
  void skip(std::int64_t count) override;
  std::int64_t position() const { return pos_; }
  void seek(std::int64_t position);

 private:
  Stream& stream_;
  std::int64_t pos_;
  std::int64_t size_;
};

using DecoderWarning = std::function<void(const std::string& message)>;

// Decodes one image's data into `pixels` (width * height bytes, zero-filled by the caller; rows
// top to bottom, `width` bytes each). Reads the minimum code size byte, the codes of the data
// sub-blocks and everything up to and including the block terminator. With `interlaced` the rows
// arrive in the four interlace passes. Pixels that the data does not reach stay 0.
//
// Damaged data ends in a warning ("Premature end of data", "Decoder bit buffer under-run") or
// in GIFException: "Circular decoder table entry" for a table entry that leads back to itself
// (directly, or through a chain longer than the pixel stack), "LZW code size out of range" for a
// minimum code size above 11, which would need codes wider than the 12 bits of the tables.
void decodeImageData(ByteSource& source, std::uint8_t* pixels, int width, int height,
                     bool interlaced, const DecoderWarning& warn);

}  // namespace tapestra::gif
