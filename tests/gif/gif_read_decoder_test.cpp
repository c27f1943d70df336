// The decoder copies strings that are already in the output while the table is sound and walks
// the table otherwise. Both must give what the plain per-pixel algorithm (a pixel stack fed by
// walking prefix and suffix, one request per pixel) gives, on any code stream, also a damaged
// one. The plain algorithm is written out here as the reference.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gif/gif_decoder.h"
#include "gif/gif_exception.h"
#include "gif_read_oracle.h"
#include "gif_write_util.h"

namespace tapestra::gif {
namespace {

using testing::ByteVec;
using testing::CodeWriter;

// The per-pixel decoder over the joined sub-block bytes.
class Reference {
 public:
  Reference(const ByteVec& codes, int codeSize) : codes_(codes), s_(codeSize) {
    c_ = 1 << s_;
    width_ = s_ + 1;
    limit_ = 2 * c_;
    next_ = c_ + 2;
  }

  // The pixels, or the error message.
  std::string run(ByteVec& out) {
    try {
      for (std::size_t i = 0; i < out.size(); ++i) {
        const int v = request();
        if (v < 0) break;
        out[i] = std::uint8_t(v);
      }
      if (!ended_) request();
    } catch (const GIFException& e) {
      return e.what();
    }
    return "";
  }

 private:
  int readCode() {
    if (firstRequest_) {
      firstRequest_ = false;
      return c_;
    }
    if (pos_ + std::size_t(width_) > codes_.size() * 8) return -1;
    int code = 0;
    for (int i = 0; i < width_; ++i, ++pos_) code |= ((codes_[pos_ / 8] >> (pos_ % 8)) & 1) << i;
    return code;
  }
  void push(int v) {
    if (stack_.size() >= 8192) throw GIFException("Circular decoder table entry");
    stack_.push_back(std::uint8_t(v));
  }
  int request() {
    if (!stack_.empty()) {
      const int v = stack_.back();
      stack_.pop_back();
      return v;
    }
    int code = readCode();
    if (code < 0) return code;
    if (code == c_) {
      for (int i = 0; i < 4096; ++i) {
        prefix_[std::size_t(i)] = 0;
        suffix_[std::size_t(i)] = std::uint8_t(i < c_ ? i : 0);
      }
      width_ = s_ + 1;
      limit_ = 2 * c_;
      next_ = c_ + 2;
      do code = readCode();
      while (code == c_);
      prev_ = first_ = code;
      return code;
    }
    if (code == c_ + 1) {
      ended_ = true;
      return -2;
    }
    const int incoming = code;
    if (code >= next_) {
      push(first_);
      code = prev_;
    }
    while (code >= c_) {
      push(suffix_[std::size_t(code)]);
      if (prefix_[std::size_t(code)] == code) throw GIFException("Circular decoder table entry");
      code = prefix_[std::size_t(code)];
    }
    first_ = suffix_[std::size_t(code)];
    push(first_);
    if (next_ < 4096) {
      prefix_[std::size_t(next_)] = prev_;
      suffix_[std::size_t(next_)] = std::uint8_t(first_);
      ++next_;
      if (next_ >= limit_ && limit_ < 4096) {
        limit_ *= 2;
        ++width_;
      }
    }
    prev_ = incoming;
    const int v = stack_.back();
    stack_.pop_back();
    return v;
  }

  const ByteVec& codes_;
  std::size_t pos_ = 0;
  int s_, c_, width_, limit_, next_;
  int prev_ = 0, first_ = 0;
  bool firstRequest_ = true, ended_ = false;
  std::vector<int> prefix_ = std::vector<int>(4096);
  std::vector<std::uint8_t> suffix_ = std::vector<std::uint8_t>(4096);
  std::vector<std::uint8_t> stack_;
};

TEST(GifReadDecoder, AgreesWithThePerPixelAlgorithm) {
  std::mt19937 rng(2024);
  int damaged = 0, circular = 0, full = 0;
  for (int round = 0; round < 4000; ++round) {
    const int codeSize = std::uniform_int_distribution<int>(1, 8)(rng);
    const int w = std::uniform_int_distribution<int>(1, 60)(rng);
    const int h = std::uniform_int_distribution<int>(1, 40)(rng);
    // Mostly codes a decoder expects (at most the next free one), now and then any code of the
    // width, a clear code, an end code; every tenth stream is cut short.
    const int pValid = std::uniform_int_distribution<int>(85, 100)(rng);
    CodeWriter writer(codeSize);
    writer.emit(writer.clear());
    const int count = std::uniform_int_distribution<int>(1, w * h)(rng);
    const int literals = std::min(writer.clear(), 1 << codeSize);
    for (int i = 0; i < count; ++i) {
      const int roll = std::uniform_int_distribution<int>(0, 999)(rng);
      int code;
      if (roll < pValid * 10) {
        code = std::uniform_int_distribution<int>(0, writer.next() - 1)(rng);
        if (code >= writer.clear() && code <= writer.clear() + 1) code = code % literals;
        if (roll % 7 == 0) code = std::min(writer.next(), 4095);
      } else if (roll < 995) {
        code = std::uniform_int_distribution<int>(0, (1 << writer.width()) - 1)(rng);
      } else if (roll < 998) {
        code = writer.clear();
      } else {
        code = writer.clear() + 1;
      }
      writer.emit(code);
    }
    if (round % 10 != 0) writer.emit(writer.clear() + 1);
    const ByteVec data = writer.data();
    const testing::SubBlocks joined = testing::readSubBlocks(data, 1);

    ByteVec want(std::size_t(w) * std::size_t(h), 0);
    const std::string wantError = Reference(joined.codes, codeSize).run(want);

    ByteVec got(want.size(), 0);
    std::string gotError;
    ByteVec file = data;
    file.push_back(0x3B);
    MemoryStream stream(file);
    StreamSource source(stream);
    try {
      decodeImageData(source, got.data(), w, h, false, [](const std::string&) {});
    } catch (const GIFException& e) {
      gotError = e.what();
    }
    ASSERT_EQ(gotError, wantError) << "round " << round;
    if (wantError.empty()) {
      ASSERT_EQ(got, want) << "round " << round;
      // Whatever the codes did, the stream ends after the image's terminator.
      EXPECT_EQ(source.position(), std::int64_t(data.size())) << "round " << round;
    }
    damaged += pValid < 100;
    circular += !wantError.empty();
    full += wantError.empty() && want.back() != 0;
  }
  // The rounds cover both ways of decoding and the refusals.
  EXPECT_GT(damaged, 1000);
  EXPECT_GT(circular, 10);
  EXPECT_GT(full, 500);
}

}  // namespace
}  // namespace tapestra::gif
