#pragma once
// Animated WebP files through libwebp's animation encoder: lossless frames of whole pictures
// (the encoder finds what changed), each shown from its time on, written when finished.

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "platform/bitmap.h"
#include "platform/stream.h"

namespace tapestra {

class WebpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WebpAnimationWriter {
 public:
  // An animation of `width` x `height` that plays `loop` times (0: forever). Raises WebpError.
  WebpAnimationWriter(int width, int height, int loop);
  ~WebpAnimationWriter();
  WebpAnimationWriter(const WebpAnimationWriter&) = delete;
  WebpAnimationWriter& operator=(const WebpAnimationWriter&) = delete;

  // A device-format picture of the animation's size, shown from `milliseconds` on (later than
  // the frame before). Raises WebpError.
  void addFrame(const Bitmap& picture, std::int64_t milliseconds);
  // Ends the last frame at `milliseconds` and writes the file to `out`. Raises WebpError or
  // StreamError.
  void finish(std::int64_t milliseconds, Stream& out);

 private:
  struct Encoder;
  std::unique_ptr<Encoder> encoder_;
  int width_;
  int height_;
};

}  // namespace tapestra
