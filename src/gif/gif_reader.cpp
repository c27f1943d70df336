// Reading a GIF byte stream into the object tree: header, block loop, images, colour tables and
// the trailer. Extension blocks are read in gif_extension_reader.cpp, image data is decoded in
// gif_decoder.cpp.

#include <cctype>
#include <memory>
#include <string>

#include "gif/gif_decoder.h"
#include "gif/gif_image.h"
#include "gif/gif_limits.h"
#include "gif/gif_read_util.h"
#include "platform/byte_order.h"

namespace tapestra::gif {

namespace {

// Every load runs over one seekable stream in file order, and the readers look ahead by taking a
// byte and stepping back over it, so each stage starts on the byte that announces its block. The
// image list makes one sub-image per pass, and that object takes the extensions in front of a
// picture as well as the picture. Malformed or oversized input ends in a GIFException, while
// lesser oddities become warnings and the load goes on. Memory is charged to the owning GifImage
// before it is allocated.
const char* const kLoading = "Loading...";

}  // namespace

void readFixed(Stream& stream, void* buffer, std::size_t count) {
  if (stream.read(buffer, count) != count) throw GIFException("Premature end of data");
}

void stepBack(Stream& stream, int count) {
  stream.seek(stream.position() - count);
}

// The total is raised before the test, and exactly 256 MiB still passes. Three images of 64
// megapixels fit, but a fourth fails because the block charges come on top of its pixels.
void GifImage::ChargeLoad(std::int64_t bytes) {
  LoadKept += bytes;
  if (LoadKept > kMaxLoadBytes) {
    throw GIFException("GIF file too large: its images and blocks exceed the reader's limit of " +
                       std::to_string(kMaxLoadBytes >> 20) + " MiB");
  }
}

// Entries keep their file positions, duplicates included, because pixels refer to them by index. A
// count above 256 would overrun the local buffer; callers pass 2 to 256.
void GifColorMap::LoadFromStream(Stream& stream, int count) {
  Clear();
  SortFlag = false;
  if (count <= 0) return;
  std::uint8_t raw[256 * 3];
  readFixed(stream, raw, std::size_t(count) * 3);
  Grow(count);
  for (int i = 0; i < count; ++i) {
    entries_[std::size_t(i)] = GifColor{raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]};
  }
  // Set before Changed, so that the owner is told about a table that is already complete.
  count_ = count;
  Changed();
}

void GifHeader::LoadFromStream(Stream& stream) {
  std::uint8_t signature[6];
  readFixed(stream, signature, sizeof signature);
  // Only "GIF" counts, in any case; the version bytes are not examined.
  if (std::toupper(signature[0]) != 'G' || std::toupper(signature[1]) != 'I' ||
      std::toupper(signature[2]) != 'F') {
    throw GIFException("Invalid GIF signature");
  }
  std::uint8_t d[7];
  readFixed(stream, d, sizeof d);
  LogicalScreenWidth = le16(d);
  LogicalScreenHeight = le16(d + 2);
  PackedFields = d[4];
  BackgroundColorIndex = d[5];
  PixelAspectRatio = d[6];
  if (PackedFields & 0x80) {
    // The low three bits give the size: 0 means 2 entries, 7 means 256.
    globalColorTable_.LoadFromStream(stream, 2 << (PackedFields & 0x07));
  } else {
    globalColorTable_.Clear();
  }
}

// End of data is accepted silently, so a file without its trailer still loads.
void GifTrailer::LoadFromStream(Stream& stream) {
  const int b = stream.readByte();
  if (b >= 0 && b != kTrailer) Warning(GifSeverity::Warning, "Invalid Image trailer");
}

void GifImageList::LoadFromStream(Stream& stream) {
  GifImage* owner = Image();
  const std::int64_t size = stream.size();
  for (;;) {
    int b;
    do b = stream.readByte();
    while (b == 0);  // zero bytes between blocks are skipped
    if (b < 0) return;
    // The trailer byte is put back for GifTrailer to read.
    if (b == kTrailer) {
      stepBack(stream, 1);
      return;
    }
    if (b != kExtensionIntroducer && b != kImageSeparator) {
      Warning(GifSeverity::Warning, "Unknown GIF block type");
      stepBack(stream, 2);
      return;
    }
    // The sub-image has to see the introducer or separator itself, as the separator is the first
    // of its ten descriptor bytes.
    stepBack(stream, 1);
    owner->ChargeLoad(kBlockCharge);
    auto image = std::make_unique<GifSubImage>(owner);
    image->LoadFromStream(stream);
    owner->Progress(owner, ProgressStage::Running,
                    size > 0 ? int(stream.position() * 100 / size) : 0, false, kLoading);
    Add(std::move(image));
  }
}

void GifSubImage::LoadFromStream(Stream& stream) {
  Clear();
  extensions_.LoadFromStream(stream);
  const int next = stream.readByte();
  if (next < 0) return;
  stepBack(stream, 1);
  // The byte stays in the stream for the list's loop, which skips a zero and stops at a trailer.
  if (next == kTrailer || next == 0) return;  // extensions without a picture

  std::uint8_t d[10];
  readFixed(stream, d, sizeof d);
  ImageDescriptor.Separator = d[0];
  ImageDescriptor.Left = le16(d + 1);
  ImageDescriptor.Top = le16(d + 3);
  ImageDescriptor.Width = le16(d + 5);
  ImageDescriptor.Height = le16(d + 7);
  ImageDescriptor.PackedFields = d[9];
  GifImage* owner = Image();
  // One zero side replaces both: 0 x 20 on a 100 x 50 screen becomes 100 x 50.
  if (ImageDescriptor.Width == 0 || ImageDescriptor.Height == 0) {
    // An image of its own (no owner) has no logical screen to take; it stays empty.
    ImageDescriptor.Width = owner ? owner->Header().LogicalScreenWidth : 0;
    ImageDescriptor.Height = owner ? owner->Header().LogicalScreenHeight : 0;
    Warning(GifSeverity::Warning, "Image exceeds Logical Screen size");
  }
  if (ImageDescriptor.PackedFields & kIdLocalColorTable) {
    localColorTable_.LoadFromStream(stream, 2 << (ImageDescriptor.PackedFields & 0x07));
  }

  // Computed in 64 bits, since 65535 x 65535 overflows a 32-bit int.
  const std::int64_t pixels = std::int64_t(Width()) * Height();
  if (pixels > kMaxImagePixels) {
    throw GIFException("Image too large: " + std::to_string(Width()) + " x " +
                       std::to_string(Height()) + " pixels exceed the limit of " +
                       std::to_string(kMaxImagePixels >> 20) + " megapixels");
  }
  if (owner) owner->ChargeLoad(pixels);
  NewImage();
  // NewImage leaves the bytes undefined; pixels the decoder never reaches then read as index 0.
  if (dataSize_ > 0) std::fill(data_.get(), data_.get() + dataSize_, std::uint8_t(0));

  StreamSource source(stream);
  decodeImageData(source, data_.get(), Width(), Height(), Interlaced(),
                  [this](const std::string& message) { Warning(GifSeverity::Warning, message); });
}

// No signature or screen header is read here, and the charge adds to the owner's running total.
void GifSubImage::LoadFromFile(const std::string& path) {
  MemoryStream stream(readFileBytes(path, std::size_t(kMaxFileBytes)));
  LoadFromStream(stream);
}

void GifImage::LoadFromStream(Stream& stream) {
  Progress(this, ProgressStage::Starting, 0, false, kLoading);
  try {
    Clear();
    LoadKept = 0;
    header_.LoadFromStream(stream);
    images_.LoadFromStream(stream);
    GifTrailer trailer(this);
    trailer.LoadFromStream(stream);
  } catch (...) {
    // Listeners get an Ending for every Starting, even on failure; images already added stay in
    // the list.
    Progress(this, ProgressStage::Ending, 0, true, kLoading);
    throw;
  }
  Progress(this, ProgressStage::Ending, 100, true, kLoading);
}

void GifImage::LoadFromFile(const std::string& path) {
  // The whole file at once: the reader steps back and asks for the bytes left often, which is
  // cheap in memory and costly on a buffered file.
  MemoryStream stream(readFileBytes(path, std::size_t(kMaxFileBytes)));
  LoadFromStream(stream);
}

}  // namespace tapestra::gif
