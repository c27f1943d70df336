#pragma once
// Byte streams over files and memory. A read or write that cannot be completed raises
// StreamError; `read` alone may return fewer bytes at the end of the data.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tapestra {

class StreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Stream {
 public:
  virtual ~Stream() = default;
  // Reads up to `count` bytes; returns how many were read (0 at the end).
  virtual std::size_t read(void* buffer, std::size_t count) = 0;
  // Writes all bytes or raises StreamError.
  virtual void write(const void* buffer, std::size_t count) = 0;
  virtual std::int64_t position() const = 0;
  virtual void seek(std::int64_t position) = 0;
  virtual std::int64_t size() const = 0;

  // Reads exactly `count` bytes or raises StreamError.
  void readExact(void* buffer, std::size_t count);
  // One byte, or -1 at the end.
  int readByte();
  void writeByte(std::uint8_t b) { write(&b, 1); }
};

class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
  std::size_t read(void* buffer, std::size_t count) override;
  void write(const void* buffer, std::size_t count) override;
  std::int64_t position() const override { return std::int64_t(pos_); }
  void seek(std::int64_t position) override;
  std::int64_t size() const override { return std::int64_t(data_.size()); }
  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
  std::size_t pos_ = 0;
};

class FileStream : public Stream {
 public:
  enum class Mode { Read, Create };
  // Opens for reading only, or creates (truncates) for writing. Raises StreamError with the
  // system's reason when the file cannot be opened.
  FileStream(const std::string& path, Mode mode);
  // Takes over a descriptor already open for writing; messages name `name`, the file the user
  // asked for, which need not be the path the descriptor was opened by.
  FileStream(int fd, const std::string& name);
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  std::size_t read(void* buffer, std::size_t count) override;
  void write(const void* buffer, std::size_t count) override;
  std::int64_t position() const override;
  void seek(std::int64_t position) override;
  std::int64_t size() const override;
  // Flushes and closes; raises StreamError when buffered data cannot be written.
  void close();

 private:
  void setBuffer();

  std::string path_;
  // The stdio buffer, ours: given none, setvbuf keeps the block size (4 KB), and a page file
  // would go out in several writes.
  std::unique_ptr<char[]> buffer_;
  std::FILE* file_ = nullptr;
};

// Reads at most `limit` bytes of another stream, from the position it has when this is made: the
// first part of a file read as if it ended there. Read-only; positions count from that start.
class LimitedStream : public Stream {
 public:
  LimitedStream(Stream& inner, std::int64_t limit);
  std::size_t read(void* buffer, std::size_t count) override;
  void write(const void* buffer, std::size_t count) override;
  std::int64_t position() const override { return pos_; }
  void seek(std::int64_t position) override;
  std::int64_t size() const override;

 private:
  Stream& inner_;
  std::int64_t start_;
  std::int64_t limit_;
  std::int64_t pos_ = 0;
};

// Reads a whole file into memory, refusing files larger than `limit` bytes.
std::vector<std::uint8_t> readFileBytes(const std::string& path, std::size_t limit);

}  // namespace tapestra
