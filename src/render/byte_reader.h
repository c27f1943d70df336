#pragma once
// Reads a stream one byte at a time through a buffer: the same bytes, in the same order, as one
// read request per byte, without a system call per byte.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/stream.h"

namespace tapestra::render {

class ByteReader {
 public:
  explicit ByteReader(Stream& stream, std::size_t bufferSize = 64 * 1024)
      : stream_(stream), buffer_(bufferSize) {}
  // The next byte, or -1 at the end of the stream.
  int next() {
    if (pos_ == end_ && !refill()) return -1;
    return buffer_[pos_++];
  }

 private:
  bool refill() {
    end_ = stream_.read(buffer_.data(), buffer_.size());
    pos_ = 0;
    return end_ > 0;
  }
  Stream& stream_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

}  // namespace tapestra::render
