#pragma once
// Reads a stream one byte at a time through a buffer: the same bytes, in the same order, as one
// read request per byte, without a system call per byte.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/stream.h"

namespace tapestra::render {

// Told of every byte of a playback just before the engine takes it, with the number of bytes
// taken before it: the picture then shows every complete character and sequence before that
// byte, and nothing of a sequence still being read.
class ByteObserver {
 public:
  virtual ~ByteObserver() = default;
  virtual void beforeByte(std::int64_t index) = 0;
  // The playback plays its file again from the first byte (a seek backwards, transport.h):
  // the next index is 0, and the picture is the one the playback started with.
  virtual void restarted() {}
};

class ByteReader {
 public:
  explicit ByteReader(Stream& stream, std::size_t bufferSize = 64 * 1024,
                      ByteObserver* observer = nullptr)
      // Not filled beforehand: only what the stream reads into it is ever touched.
      : stream_(stream),
        buffer_(new std::uint8_t[bufferSize]),
        size_(bufferSize),
        observer_(observer) {}
  // The next byte, or -1 at the end of the stream.
  int next() {
    if (pos_ == end_ && !refill()) return -1;
    if (observer_) observer_->beforeByte(taken_++);
    return buffer_[pos_++];
  }

 private:
  bool refill() {
    end_ = stream_.read(buffer_.get(), size_);
    pos_ = 0;
    return end_ > 0;
  }
  Stream& stream_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  ByteObserver* observer_;
  std::int64_t taken_ = 0;
};

}  // namespace tapestra::render
