// Writing the object tree as a GIF byte stream.

#include <algorithm>
#include <cstring>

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
  for (std::size_t pos = 0; pos < size;) {
    const std::size_t n = std::min<std::size_t>(255, size - pos);
    stream.writeByte(std::uint8_t(n));
    stream.write(bytes + pos, n);
    pos += n;
  }
}

// What the encoder needs of every image, checked before the first byte so that a tree that
// cannot be written leaves nothing half-written behind.
void checkWritable(const TGIFImage& gif) {
  const TGIFImageList& images = gif.Images();
  for (int i = 0; i < images.Count(); ++i) {
    const TGIFSubImage& image = *images.SubImages(i);
    if (image.Empty()) continue;
    if (image.DataSize() != std::size_t(image.Width()) * std::size_t(image.Height()))
      throw GIFException("Image data does not match the image size");
    const int limit = lzwClearCode(image.ColorResolution());
    const std::uint8_t* p = image.Data();
    const std::uint8_t top = *std::max_element(p, p + image.DataSize());
    if (top >= limit) throw GIFException("Pixel value outside the colour table");
  }
}

}  // namespace

void TGIFImage::SaveToStream(Stream& stream) {
  Progress(this, TProgressStage::Starting, 0, false, kSaving);
  try {
    if (images_.Count() > 0) checkWritable(*this);
    header_.SaveToStream(stream);
    images_.SaveToStream(stream);
    TGIFTrailer trailer(this);
    trailer.SaveToStream(stream);
  } catch (...) {
    Progress(this, TProgressStage::Ending, 0, true, kSaving);
    throw;
  }
  Progress(this, TProgressStage::Ending, 100, true, kSaving);
}

void TGIFImage::SaveToFile(const std::string& path) {
  AtomicFile file(path);
  SaveToStream(file.stream());
  file.commit();
}

void TGIFHeader::SaveToStream(Stream& stream) {
  const TGIFVersion version = Image()->FileVersion();
  if (version == TGIFVersion::Unknown) throw GIFException("Unsupported GIF version");
  stream.write(version == TGIFVersion::GIF89a ? "GIF89a" : "GIF87a", 6);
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

void TGIFList::SaveToStream(Stream& stream) {
  for (auto& item : items_) item->SaveToStream(stream);
}

void TGIFImageList::SaveToStream(Stream& stream) {
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    Items(i)->SaveToStream(stream);
    Image()->Progress(Image(), TProgressStage::Running, (i + 1) * 100 / count, false, kSaving);
  }
}

void TGIFSubImage::SaveToStream(Stream& stream) {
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

void TGIFSubImage::WriteImageData(Stream& stream) const {
  if (Empty()) return;
  if (dataSize_ != std::size_t(Width()) * std::size_t(Height()))
    throw GIFException("Image data does not match the image size");
  LzwPixels pixels;
  pixels.data = data_.get();
  pixels.width = Width();
  pixels.height = Height();
  pixels.stride = std::size_t(Width());
  pixels.interlaced = Interlaced();
  encodeLzw(stream, pixels, ColorResolution());
}

void TGIFTrailer::SaveToStream(Stream& stream) {
  stream.writeByte(kTrailer);
}

// --- extensions ------------------------------------------------------------------------------

TGIFExtension::TGIFExtension(TGIFSubImage* subImage)
    : TGIFItem(subImage ? subImage->Image() : nullptr), subImage_(subImage) {}

void TGIFExtension::SetSubImage(TGIFSubImage* subImage) {
  subImage_ = subImage;
  SetImage(subImage ? subImage->Image() : nullptr);
}

void TGIFExtension::SaveToStream(Stream& stream) {
  const std::uint8_t head[2] = {kExtensionIntroducer, ExtensionType()};
  stream.write(head, 2);
}

void WriteTextSubBlocks(Stream& stream, const TGIFText& text) {
  for (const std::string& line : text) writeSubBlocks(stream, line.data(), line.size());
  stream.writeByte(0);
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* subImage)
    : TGIFExtension(subImage) {
  if (subImage && !subImage->GraphicControlExtension()) subImage->SetGraphicControlExtension(this);
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  if (SubImage() && SubImage()->GraphicControlExtension() == this)
    SubImage()->SetGraphicControlExtension(nullptr);
}

void TGIFGraphicControlExtension::SaveToStream(Stream& stream) {
  TGIFExtension::SaveToStream(stream);
  std::uint8_t body[6] = {BlockSize, PackedFields, 0, 0, TransparentColorIndex, Terminator};
  put16(body + 2, DelayTime);
  stream.write(body, sizeof body);
}

std::unique_ptr<TGIFExtension> TGIFGraphicControlExtension::Clone(TGIFSubImage* owner) const {
  auto copy = std::make_unique<TGIFGraphicControlExtension>(owner);
  copy->BlockSize = BlockSize;
  copy->PackedFields = PackedFields;
  copy->DelayTime = DelayTime;
  copy->TransparentColorIndex = TransparentColorIndex;
  copy->Terminator = Terminator;
  return copy;
}

void TGIFTextExtension::SaveToStream(Stream& stream) {
  TGIFExtension::SaveToStream(stream);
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
  WriteTextSubBlocks(stream, Text);
}

std::unique_ptr<TGIFExtension> TGIFTextExtension::Clone(TGIFSubImage* owner) const {
  auto copy = std::make_unique<TGIFTextExtension>(owner);
  copy->BlockSize = BlockSize;
  copy->Left = Left;
  copy->Top = Top;
  copy->Width = Width;
  copy->Height = Height;
  copy->CellWidth = CellWidth;
  copy->CellHeight = CellHeight;
  copy->TextFGColorIndex = TextFGColorIndex;
  copy->TextBGColorIndex = TextBGColorIndex;
  copy->Text = Text;
  return copy;
}

void TGIFCommentExtension::SaveToStream(Stream& stream) {
  TGIFExtension::SaveToStream(stream);
  WriteTextSubBlocks(stream, Text);
}

std::unique_ptr<TGIFExtension> TGIFCommentExtension::Clone(TGIFSubImage* owner) const {
  auto copy = std::make_unique<TGIFCommentExtension>(owner);
  copy->Text = Text;
  return copy;
}

void TGIFApplicationExtension::SaveToStream(Stream& stream) {
  TGIFExtension::SaveToStream(stream);
  stream.writeByte(11);
  stream.write(Ident.data(), Ident.size());
  SaveData(stream);
}

void TGIFApplicationExtension::SaveData(Stream& stream) {
  stream.writeByte(0);
}

std::unique_ptr<TGIFExtension> TGIFApplicationExtension::Clone(TGIFSubImage* owner) const {
  auto copy = std::make_unique<TGIFApplicationExtension>(owner);
  copy->Ident = Ident;
  return copy;
}

void TGIFApplicationExtension::SetIdent(const std::string& identifier,
                                        const std::string& authentication) {
  Ident.fill(0);
  std::memcpy(Ident.data(), identifier.data(), std::min<std::size_t>(8, identifier.size()));
  std::memcpy(Ident.data() + 8, authentication.data(),
              std::min<std::size_t>(3, authentication.size()));
}

void TGIFBlock::SaveToStream(Stream& stream) const {
  // A block is 1..255 bytes on file; longer data is cut into several, empty data writes none.
  writeSubBlocks(stream, Data.data(), Data.size());
}

void TGIFUnknownAppExtension::SaveData(Stream& stream) {
  for (const auto& block : Blocks) block->SaveToStream(stream);
  stream.writeByte(0);
}

std::unique_ptr<TGIFExtension> TGIFUnknownAppExtension::Clone(TGIFSubImage* owner) const {
  auto copy = std::make_unique<TGIFUnknownAppExtension>(owner);
  copy->Ident = Ident;
  for (const auto& block : Blocks) copy->Blocks.push_back(std::make_unique<TGIFBlock>(block->Data));
  return copy;
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* subImage) : TGIFApplicationExtension(subImage) {
  SetIdent("NETSCAPE", "2.0");
}

void TGIFAppExtNSLoop::SaveData(Stream& stream) {
  std::uint8_t data[5] = {3, 1, 0, 0, 0};
  put16(data + 2, LoopCount);
  stream.write(data, sizeof data);
}

std::unique_ptr<TGIFExtension> TGIFAppExtNSLoop::Clone(TGIFSubImage* owner) const {
  auto copy = std::make_unique<TGIFAppExtNSLoop>(owner);
  copy->Ident = Ident;
  copy->LoopCount = LoopCount;
  return copy;
}

}  // namespace tapestra::gif
