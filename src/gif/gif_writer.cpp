// Writing the object tree as a GIF byte stream: header, colour tables, images, extension blocks
// and the trailer. The image data is coded by lzw_encoder.cpp.

#include <algorithm>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif/lzw_encoder.h"
#include "platform/atomic_file.h"
#include "platform/byte_order.h"

namespace tapestra::gif {

namespace {

const char* const kSaving = "Saving...";

// Bytes as data sub-blocks of up to 255 bytes each, without a terminator; none for no bytes.
void writeSubBlocks(Stream& stream, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // A length byte goes before each piece, so 600 bytes become sub-blocks of 255, 255 and 90. Zero
  // bytes must write nothing, because a length of 0 would end the block early.
  for (std::size_t pos = 0; pos < size;) {
    const std::size_t n = std::min<std::size_t>(255, size - pos);
    stream.writeByte(std::uint8_t(n));
    stream.write(bytes + pos, n);
    pos += n;
  }
}

// Text lines, each as sub-blocks, and the terminating 0.
void writeTextSubBlocks(Stream& stream, const GifText& text) {
  // Each line starts its own sub-block and no line break is stored between lines; an empty line
  // leaves no trace on file.
  for (const std::string& line : text) writeSubBlocks(stream, line.data(), line.size());
  stream.writeByte(0);
}

// What the encoder needs of every image, checked before the first byte so that a tree that
// cannot be written leaves nothing half-written behind.
void checkWritable(const GifImage& gif) {
  const GifImageList& images = gif.Images();
  for (int i = 0; i < images.Count(); ++i) {
    const GifSubImage& image = *images.SubImages(i);
    if (image.Empty()) continue;
    if (image.DataSize() != std::size_t(image.Width()) * std::size_t(image.Height()))
      throw GIFException("Image data does not match the image size");
    // Pixels must stay below the clear code: with a clear code of 16, value 15 passes and 16
    // throws.
    const int limit = lzwClearCode(image.ColorResolution());
    const std::uint8_t* p = image.Data();
    const std::uint8_t top = *std::max_element(p, p + image.DataSize());
    if (top >= limit) throw GIFException("Pixel value outside the colour table");
  }
}

}  // namespace

// Ending is reported on failure too, with 0 percent, before the exception goes on. The successful
// one stands outside the try, so a handler that throws there does not cause a second Ending.
void GifImage::SaveToStream(Stream& stream) {
  Progress(this, ProgressStage::Starting, 0, false, kSaving);
  try {
    if (images_.Count() > 0) checkWritable(*this);
    header_.SaveToStream(stream);
    images_.SaveToStream(stream);
    GifTrailer trailer(this);
    trailer.SaveToStream(stream);
  } catch (...) {
    Progress(this, ProgressStage::Ending, 0, true, kSaving);
    throw;
  }
  Progress(this, ProgressStage::Ending, 100, true, kSaving);
}

void GifImage::SaveToFile(const std::string& path) {
  AtomicFile file(path);
  SaveToStream(file.stream());
  // Reached only when the whole tree was written, so a save that throws is never committed.
  file.commit();
}

void GifHeader::SaveToStream(Stream& stream) {
  const GifVersion version = Image()->FileVersion();
  if (version == GifVersion::Unknown) throw GIFException("Unsupported GIF version");
  stream.write(version == GifVersion::GIF89a ? "GIF89a" : "GIF87a", 6);
  // Comes before PackedFields is read: the same value goes into the descriptor and decides whether
  // a table follows, so a reader finds what the flag announces.
  Prepare();
  std::uint8_t lsd[7];
  put16(lsd, LogicalScreenWidth);
  put16(lsd + 2, LogicalScreenHeight);
  lsd[4] = PackedFields;
  lsd[5] = BackgroundColorIndex;
  lsd[6] = PixelAspectRatio;
  stream.write(lsd, sizeof lsd);
  if (PackedFields & 0x80) globalColorTable_.SaveToStream(stream);
}

void GifColorMap::SaveToStream(Stream& stream) const {
  if (count_ == 0) return;
  // The file stores table sizes only as powers of two, so 5 colours with BitsPerPixel 3 take 8
  // entries, 24 bytes, of which the last 9 are padding.
  const int onFile = 1 << BitsPerPixel();
  std::vector<std::uint8_t> bytes(std::size_t(onFile) * 3, 0);  // padding stays black
  for (int i = 0; i < count_; ++i) {
    const GifColor& e = entries_[std::size_t(i)];
    bytes[std::size_t(3 * i)] = e.Red;
    bytes[std::size_t(3 * i + 1)] = e.Green;
    bytes[std::size_t(3 * i + 2)] = e.Blue;
  }
  stream.write(bytes.data(), bytes.size());
}

void GifList::SaveToStream(Stream& stream) {
  for (auto& item : items_) item->SaveToStream(stream);
}

void GifImageList::SaveToStream(Stream& stream) {
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    Items(i)->SaveToStream(stream);
    // Three images report 33, 66 and 100; with none the loop does not run, so count is no zero
    // divisor.
    Image()->Progress(Image(), ProgressStage::Running, (i + 1) * 100 / count, false, kSaving);
  }
}

// Extensions come first since a graphic control block applies to the image after it. An image
// without pixels still writes its extensions, but no descriptor or data.
void GifSubImage::SaveToStream(Stream& stream) {
  extensions_.SaveToStream(stream);
  if (Empty()) return;
  Prepare();
  std::uint8_t id[10];
  id[0] = kImageSeparator;  // whatever byte a damaged file had there
  put16(id + 1, ImageDescriptor.Left);
  put16(id + 3, ImageDescriptor.Top);
  put16(id + 5, ImageDescriptor.Width);
  put16(id + 7, ImageDescriptor.Height);
  id[9] = ImageDescriptor.PackedFields;
  stream.write(id, sizeof id);
  localColorTable_.SaveToStream(stream);
  WriteImageData(stream);
}

void GifSubImage::WriteImageData(Stream& stream) const {
  if (Empty()) return;
  // checkWritable covers whole trees only; GifStreamWriter saves its image directly, so the size
  // is tested here before the encoder reads width times height bytes.
  if (dataSize_ != std::size_t(Width()) * std::size_t(Height()))
    throw GIFException("Image data does not match the image size");
  LzwPixels pixels;
  pixels.data = data_.get();
  pixels.width = Width();
  pixels.height = Height();
  pixels.stride = std::size_t(Width());
  // Rows lie top to bottom in memory either way; the flag only makes the encoder take them in
  // interlaced order.
  pixels.interlaced = Interlaced();
  encodeLzw(stream, pixels, ColorResolution());
}

void GifTrailer::SaveToStream(Stream& stream) {
  stream.writeByte(kTrailer);
}

// --- extensions ------------------------------------------------------------------------------

void GifExtension::SaveToStream(Stream& stream) {
  const std::uint8_t head[2] = {kExtensionIntroducer, ExtensionType()};
  stream.write(head, 2);
}

void GifGraphicControlExtension::SaveToStream(Stream& stream) {
  GifExtension::SaveToStream(stream);
  std::uint8_t body[6] = {BlockSize, PackedFields, 0, 0, TransparentColorIndex, Terminator};
  put16(body + 2, DelayTime);
  stream.write(body, sizeof body);
}

void GifTextExtension::SaveToStream(Stream& stream) {
  GifExtension::SaveToStream(stream);
  std::uint8_t body[13];
  body[0] = BlockSize;
  put16(body + 1, Left);
  put16(body + 3, Top);
  put16(body + 5, Width);
  put16(body + 7, Height);
  body[9] = CellWidth;
  body[10] = CellHeight;
  body[11] = TextFGColorIndex;
  body[12] = TextBGColorIndex;
  stream.write(body, sizeof body);
  writeTextSubBlocks(stream, Text);
}

void GifCommentExtension::SaveToStream(Stream& stream) {
  GifExtension::SaveToStream(stream);
  writeTextSubBlocks(stream, Text);
}

void GifApplicationExtension::SaveToStream(Stream& stream) {
  GifExtension::SaveToStream(stream);
  // The length is fixed, so Ident has to supply exactly 11 bytes: 8 of identifier and 3 of
  // authentication code.
  stream.writeByte(11);
  stream.write(Ident.data(), Ident.size());
  SaveData(stream);
}

// SaveToStream adds no terminator after SaveData, so each override has to end with the 0 byte
// itself.
void GifApplicationExtension::SaveData(Stream& stream) {
  stream.writeByte(0);
}

void GifBlock::SaveToStream(Stream& stream) const {
  // A block is 1..255 bytes on file; longer data is cut into several, empty data writes none.
  writeSubBlocks(stream, Data.data(), Data.size());
}

void GifUnknownAppExtension::SaveData(Stream& stream) {
  for (const GifBlock& block : Blocks) block.SaveToStream(stream);
  stream.writeByte(0);
}

void GifAppExtNSLoop::SaveData(Stream& stream) {
  // One sub-block of 3 bytes (the id 1 and the loop count) and the terminator: LoopCount 5 gives
  // 3, 1, 5, 0, 0.
  std::uint8_t data[5] = {3, 1, 0, 0, 0};
  put16(data + 2, LoopCount);
  stream.write(data, sizeof data);
}

}  // namespace tapestra::gif
