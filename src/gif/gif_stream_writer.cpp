/*
 * Builds an animation from a GifImage tree that holds one image: the constructor checks and fills
 * the header, writeFrame checks a frame, loads it into that image and saves it, and finish ends
 * the stream. The checks run before any output, so a frame they reject leaves the stream as it
 * was. The header goes out with the first frame, and frames_ and finished_ keep the calls in
 * order.
 */
#include "gif/gif_stream_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace tapestra::gif {

namespace {

void fillTable(GifColorMap& table, const std::vector<Color>& colors) {
  if (colors.size() > 256) throw GIFException("Color table overflow");
  table.Clear();
  for (Color c : colors) table.Add(colorOnly(c));
  // Relies on Add not growing the table for a colour it already holds, so fewer entries than
  // colours means a repeat; let through, it would shift the indexes after it.
  if (std::size_t(table.EntryCount()) != colors.size())
    throw GIFException("A colour appears twice in a colour table");
}

}  // namespace

GifStreamWriter::GifStreamWriter(Stream& out, int width, int height,
                                 const std::vector<Color>& globalColors,
                                 std::optional<int> loopCount)
    : out_(out), loopCount_(loopCount) {
  if (width < 1 || height < 1 || width > kMaxGifSide || height > kMaxGifSide)
    throw GIFException("Logical screen size outside 1..65535");
  if (loopCount && (*loopCount < 0 || *loopCount > 65535))
    throw GIFException("Loop count outside 0..65535");
  gif_.Header().LogicalScreenWidth = std::uint16_t(width);
  gif_.Header().LogicalScreenHeight = std::uint16_t(height);
  fillTable(gif_.Header().GlobalColorTable(), globalColors);
  // The one image of the tree: the header's rules (version, colour resolution) see it.
  image_ = gif_.Images().SubImages(gif_.Images().Add(std::make_unique<GifSubImage>(&gif_)));
}

void GifStreamWriter::writeFrame(const GifFrame& f) {
  if (finished_) throw GIFException("Frame written after the trailer");
  const GifHeader& header = gif_.Header();
  if (f.width < 1 || f.height < 1 || f.left < 0 || f.top < 0 ||
      f.left + f.width > header.LogicalScreenWidth || f.top + f.height > header.LogicalScreenHeight)
    throw GIFException("Frame outside the logical screen");
  if (f.delay < 0 || f.delay > 65535) throw GIFException("Frame delay outside 0..65535");
  if (!f.indices || f.stride < std::size_t(f.width)) throw GIFException("Frame without pixels");

  GifSubImage& image = *image_;
  image.Clear();
  image.ImageDescriptor.Left = std::uint16_t(f.left);
  image.ImageDescriptor.Top = std::uint16_t(f.top);
  image.ImageDescriptor.Width = std::uint16_t(f.width);
  image.ImageDescriptor.Height = std::uint16_t(f.height);
  image.ImageDescriptor.PackedFields = 0;
  fillTable(image.LocalColorTable(), f.localColors);
  const int entries = f.localColors.empty() ? header.GlobalColorTable().EntryCount()
                                            : image.LocalColorTable().EntryCount();
  if (entries == 0) throw GIFException("Frame without a colour table");
  // Any negative transparentIndex passes and counts as none below.
  if (f.transparentIndex >= entries) throw GIFException("Transparent index outside the table");

  image.NewImage();
  std::uint8_t* data = image.Data();
  std::uint8_t top = 0;
  for (int y = 0; y < f.height; ++y) {
    const std::uint8_t* row = f.indices + std::size_t(y) * f.stride;
    std::memcpy(data + std::size_t(y) * std::size_t(f.width), row, std::size_t(f.width));
    top = std::max(top, *std::max_element(row, row + f.width));
  }
  // Stricter than the encoder's own test, whose limit is a power of two: with 5 colours, index 5
  // is refused here although it fits in 3 bits.
  if (top >= entries) throw GIFException("Pixel value outside the colour table");

  // Extensions are saved in the order they are added, so the loop block comes before the graphic
  // control block, which has to stand ahead of the image it describes.
  if (frames_ == 0 && loopCount_) {
    auto loop = std::make_unique<GifAppExtNSLoop>(&image);
    loop->LoopCount = std::uint16_t(*loopCount_);
    image.Extensions().Add(std::move(loop));
  }
  auto gce = std::make_unique<GifGraphicControlExtension>(&image);
  // Disposal sits in bits 2 to 4 and the transparency flag in bit 0: RestoreBackground gives 8, or
  // 9 with a transparent index.
  gce->PackedFields = std::uint8_t((std::uint8_t(f.disposal) & 7) << 2);
  if (f.transparentIndex >= 0) {
    gce->PackedFields |= 0x01;
    gce->TransparentColorIndex = std::uint8_t(f.transparentIndex);
  }
  gce->DelayTime = std::uint16_t(f.delay);
  image.Extensions().Add(std::move(gce));

  if (frames_ == 0) gif_.Header().SaveToStream(out_);
  image.SaveToStream(out_);
  ++frames_;
}

// Has to be called by the owner, as nothing else in the class writes the trailer; a second call
// does nothing.
void GifStreamWriter::finish() {
  if (frames_ == 0) throw GIFException("An animation without frames");
  if (finished_) return;
  GifTrailer trailer(&gif_);
  trailer.SaveToStream(out_);
  finished_ = true;
}

}  // namespace tapestra::gif
