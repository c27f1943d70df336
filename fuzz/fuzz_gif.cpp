// Loads any bytes as a GIF file and draws what loaded, still and animated; only GIFException
// (and the platform's bitmap limit) may come out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gif/gif_animator.h"
#include "gif/gif_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tapestra;
  gif::GifImage image;
  MemoryStream in(std::vector<std::uint8_t>(data, data + size));
  try {
    image.LoadFromStream(in);
    Bitmap target(64, 48, PixelFormat::Device);
    image.Draw(target, Rect{0, 0, 64, 48});
    gif::GifAnimator animator(image);
    if (animator.size().width <= 1024 && animator.size().height <= 1024) {
      Bitmap canvas;
      for (int i = 0; i < 8 && animator.composeNext(canvas); ++i) {
      }
    }
  } catch (const gif::GIFException&) {
  }
  return 0;
}
