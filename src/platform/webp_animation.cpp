/*
 * Builds an animation by handing libwebp one ARGB picture per frame with its start time, and
 * writes nothing until the end. The constructor sets up encoder and configuration, each added
 * frame is copied into a temporary picture and encoded, and finishing closes the last frame,
 * assembles the file in memory and sends it to the stream in one write. Times count from the start
 * of the animation and must fit libwebp's int.
 */
#include "platform/webp_animation.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <string>

namespace tapestra {

// Keeps libwebp's types out of the header. The pointer stays null until the encoder is created, so
// when the constructor throws before that, the destructor deletes nothing.
struct WebpAnimationWriter::Encoder {
  WebPAnimEncoder* encoder = nullptr;
  WebPConfig config;
  ~Encoder() {
    if (encoder) WebPAnimEncoderDelete(encoder);
  }
};

namespace {

// A frame's picture through a WebPPicture of ARGB words, freed on every way out.
struct Picture {
  WebPPicture picture;
  Picture() { WebPPictureInit(&picture); }
  ~Picture() { WebPPictureFree(&picture); }
};

// Libwebp's own reason as the tail of a message, or nothing when it gives none.
std::string encoderMessage(WebPAnimEncoder* encoder) {
  const char* e = encoder ? WebPAnimEncoderGetError(encoder) : nullptr;
  return e && *e ? std::string(": ") + e : std::string();
}

}  // namespace

WebpAnimationWriter::WebpAnimationWriter(int width, int height, int loop)
    : encoder_(std::make_unique<Encoder>()), width_(width), height_(height) {
  if (width < 1 || height < 1 || width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION)
    throw WebpError("A WebP animation cannot be " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels (at most " +
                    std::to_string(WEBP_MAX_DIMENSION) + " a side)");
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&encoder_->config))
    throw WebpError("The WebP library does not match the one the program was built with");
  options.anim_params.loop_count = loop;
  options.anim_params.bgcolor = 0xFF000000;  // opaque black, as the display starts
  // Without mixing, frames follow the lossless setting below; the encoder does not try lossy ones.
  options.allow_mixed = 0;
  // Lossless at a low effort: effort 0 gave one corpus piece a
  // file 6 times its GIF's; effort 1 packs that one 10 times smaller, and higher efforts gain
  // some 10 % for 25 % more time.
  encoder_->config.lossless = 1;
  // In lossless coding, quality means effort, not loss of detail.
  encoder_->config.quality = 0;
  encoder_->config.method = 1;
  encoder_->encoder = WebPAnimEncoderNew(width, height, &options);
  if (!encoder_->encoder) throw WebpError("Cannot start a WebP animation: out of memory");
}

WebpAnimationWriter::~WebpAnimationWriter() = default;

void WebpAnimationWriter::addFrame(const Bitmap& picture, std::int64_t milliseconds) {
  if (picture.width() != width_ || picture.height() != height_)
    throw WebpError("A frame of " + std::to_string(picture.width()) + " x " +
                    std::to_string(picture.height()) + " pixels in an animation of " +
                    std::to_string(width_) + " x " + std::to_string(height_));
  if (milliseconds < 0 || milliseconds > INT32_MAX)
    throw WebpError("A WebP animation lasts at most " + std::to_string(INT32_MAX / 1000) + " s");
  Picture p;
  // Must be set before the allocation, which otherwise makes YUV planes and no argb.
  p.picture.use_argb = 1;
  p.picture.width = width_;
  p.picture.height = height_;
  if (!WebPPictureAlloc(&p.picture)) throw WebpError("Cannot hold a WebP frame: out of memory");
  for (int y = 0; y < height_; ++y) {
    const Color* row = picture.deviceRow(y);
    // The stride counts 32-bit words, not bytes, and need not equal the width.
    std::uint32_t* argb = p.picture.argb + std::size_t(y) * std::size_t(p.picture.argb_stride);
    for (int x = 0; x < width_; ++x) {
      const Color c = row[x];
      // Red 0x12, green 0x34 and blue 0x56 make 0xFF123456.
      argb[x] =
          0xFF000000u | std::uint32_t(redOf(c)) << 16 | std::uint32_t(greenOf(c)) << 8 | blueOf(c);
    }
  }
  if (!WebPAnimEncoderAdd(encoder_->encoder, &p.picture, int(milliseconds), &encoder_->config))
    throw WebpError("Cannot encode a WebP frame" + encoderMessage(encoder_->encoder));
}

void WebpAnimationWriter::finish(std::int64_t milliseconds, Stream& out) {
  if (milliseconds < 0 || milliseconds > INT32_MAX)
    throw WebpError("A WebP animation lasts at most " + std::to_string(INT32_MAX / 1000) + " s");
  // A null frame adds no picture; its time marks where the last one ends. After frames at 0 and
  // 100, finishing at 250 shows the second for 150 ms.
  if (!WebPAnimEncoderAdd(encoder_->encoder, nullptr, int(milliseconds), nullptr))
    throw WebpError("Cannot end the WebP animation" + encoderMessage(encoder_->encoder));
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder_->encoder, &data))
    throw WebpError("Cannot put the WebP animation together" + encoderMessage(encoder_->encoder));
  // Frees the assembled bytes also when the write below throws.
  struct Freed {
    WebPData& d;
    ~Freed() { WebPDataClear(&d); }
  } freed{data};
  out.write(data.bytes, data.size);
}

}  // namespace tapestra
