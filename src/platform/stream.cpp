/*
 * Gives byte access to memory, to stdio files and to a leading part of another stream. The base
 * class builds its exact and single-byte reads on the virtual read, where a short count signals
 * the end of the data and errors are thrown instead. A LimitedStream keeps its own position but
 * reads wherever the inner stream stands, so nothing else may move the inner stream between its
 * calls. A written FileStream should be ended with close(), because the destructor drops a failure
 * of the final flush.
 */
#include "platform/stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tapestra {

void Stream::readExact(void* buffer, std::size_t count) {
  if (read(buffer, count) != count) throw StreamError("Stream read error");
}

int Stream::readByte() {
  std::uint8_t b;
  return read(&b, 1) == 1 ? b : -1;
}

std::size_t MemoryStream::read(void* buffer, std::size_t count) {
  // A seek may leave pos_ beyond the data; the comparison keeps the unsigned subtraction from
  // wrapping and yields 0 bytes.
  const std::size_t n = pos_ < data_.size() ? std::min(count, data_.size() - pos_) : 0;
  if (n) std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

void MemoryStream::write(const void* buffer, std::size_t count) {
  // Writing after a seek past the end fills the gap with zero bytes, since resize
  // value-initialises the new elements.
  if (pos_ + count > data_.size()) data_.resize(pos_ + count);
  if (count) std::memcpy(data_.data() + pos_, buffer, count);
  pos_ += count;
}

void MemoryStream::seek(std::int64_t position) {
  if (position < 0) throw StreamError("Stream seek error");
  pos_ = std::size_t(position);
}

FileStream::FileStream(const std::string& path, Mode mode) : path_(path) {
  file_ = std::fopen(path.c_str(), mode == Mode::Read ? "rb" : "wb");
  if (!file_) {
    throw StreamError("Cannot open file \"" + path + "\": " + std::strerror(errno));
  }
  setBuffer();
}

FileStream::FileStream(int fd, const std::string& name) : path_(name) {
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    // The descriptor belongs to this object from the call on, and no destructor runs after a
    // throwing constructor, so it is closed here. errno is saved first because close may change
    // it.
    const int err = errno;
    ::close(fd);
    throw StreamError("Cannot write file \"" + name + "\": " + std::strerror(err));
  }
  setBuffer();
}

void FileStream::setBuffer() {
  constexpr std::size_t kBuffer = 1 << 16;
  buffer_.reset(new char[kBuffer]);
  // setvbuf must come before any other operation on the file, which is why both constructors call
  // this last, straight after opening.
  std::setvbuf(file_, buffer_.get(), _IOFBF, kBuffer);
}

FileStream::~FileStream() {
  // Members are destroyed after this body, so buffer_ is still alive while fclose flushes from it.
  if (file_) std::fclose(file_);
}

std::size_t FileStream::read(void* buffer, std::size_t count) {
  if (!file_) throw StreamError("Stream read error");
  const std::size_t n = std::fread(buffer, 1, count, file_);
  if (n < count && std::ferror(file_)) {
    throw StreamError("Cannot read file \"" + path_ + "\": " + std::strerror(errno));
  }
  return n;
}

void FileStream::write(const void* buffer, std::size_t count) {
  if (!file_ || std::fwrite(buffer, 1, count, file_) != count) {
    throw StreamError("Cannot write file \"" + path_ + "\": " + std::strerror(errno));
  }
}

std::int64_t FileStream::position() const {
  return file_ ? std::int64_t(std::ftell(file_)) : 0;
}

void FileStream::seek(std::int64_t position) {
  if (!file_ || position < 0 || std::fseek(file_, long(position), SEEK_SET) != 0) {
    throw StreamError("Stream seek error");
  }
}

std::int64_t FileStream::size() const {
  if (!file_) return 0;
  const long here = std::ftell(file_);
  std::fseek(file_, 0, SEEK_END);
  const long end = std::ftell(file_);
  std::fseek(file_, here, SEEK_SET);
  return end;
}

void FileStream::close() {
  if (!file_) return;
  std::FILE* f = file_;
  // Cleared before anything can throw, so that neither the destructor nor a second close() touches
  // the file again.
  file_ = nullptr;
  const bool failed = std::fflush(f) != 0 || std::ferror(f);
  // fclose may overwrite errno, so the reason of a failed flush is kept for the message.
  const int err = errno;
  if (std::fclose(f) != 0 || failed) {
    throw StreamError("Cannot write file \"" + path_ +
                      "\": " + std::strerror(failed ? err : errno));
  }
}

LimitedStream::LimitedStream(Stream& inner, std::int64_t limit)
    : inner_(inner), start_(inner.position()), limit_(std::max<std::int64_t>(limit, 0)) {}

std::size_t LimitedStream::read(void* buffer, std::size_t count) {
  const std::int64_t left = std::max<std::int64_t>(limit_ - pos_, 0);
  const std::size_t want = std::size_t(std::min<std::int64_t>(std::int64_t(count), left));
  const std::size_t n = want ? inner_.read(buffer, want) : 0;
  pos_ += std::int64_t(n);
  return n;
}

void LimitedStream::write(const void*, std::size_t) {
  throw StreamError("Stream write error");
}

void LimitedStream::seek(std::int64_t position) {
  if (position < 0) throw StreamError("Stream seek error");
  // The inner stream is never sent past the limit, but pos_ keeps the requested value. With a
  // limit of 10, seek(15) leaves nothing to read, and read returns 0.
  inner_.seek(start_ + std::min(position, limit_));
  pos_ = position;
}

std::int64_t LimitedStream::size() const {
  return std::clamp<std::int64_t>(inner_.size() - start_, 0, limit_);
}

std::vector<std::uint8_t> readFileBytes(const std::string& path, std::size_t limit) {
  FileStream in(path, FileStream::Mode::Read);
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const std::size_t n = in.read(chunk, sizeof chunk);
    if (n == 0) break;
    // Checked before appending, so the vector never holds more than limit bytes, even if the file
    // grows while it is read.
    if (data.size() + n > limit) {
      throw StreamError("File \"" + path + "\" is larger than " + std::to_string(limit) + " bytes");
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  return data;
}

}  // namespace tapestra
