// The object tree itself: ownership, clearing, the logical-screen rule of Add, versions,
// warnings and progress. Writing is in gif_writer.cpp, reading in gif_reader.cpp, conversion in
// gif_convert.cpp, the rendering cache in gif_render_cache.cpp, drawing in gif_draw.cpp.

#include "gif/gif_image.h"

#include <algorithm>

namespace tapestra::gif {

// --- items and lists -------------------------------------------------------------------------

void GifItem::Warning(GifSeverity severity, const std::string& message) {
  // An item that belongs to no image drops its warnings.
  if (image_) image_->Warning(this, severity, message);
}

int GifList::Add(std::unique_ptr<GifItem> item) {
  items_.push_back(std::move(item));
  return Count() - 1;
}

void GifList::Insert(int index, std::unique_ptr<GifItem> item) {
  // Out-of-range positions are accepted: -1 inserts at the front, anything past Count() appends.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, std::move(item));
}

// Unlike Insert, this does not clamp: the index must be from 0 to Count() - 1.
void GifList::Delete(int index) {
  items_.erase(items_.begin() + index);
}

std::unique_ptr<GifItem> GifList::Extract(int index) {
  // Ownership moves out first, so the erase destroys only an empty pointer. The item keeps its old
  // image pointer until MoveTo or SetImage changes it.
  std::unique_ptr<GifItem> item = std::move(items_[std::size_t(index)]);
  items_.erase(items_.begin() + index);
  return item;
}

int GifList::IndexOf(const GifItem* item) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[std::size_t(i)].get() == item) return i;
  return -1;
}

void GifList::Clear() {
  // Items are destroyed while the list still exists, last first.
  while (!items_.empty()) items_.pop_back();
}

void GifList::Warning(GifSeverity severity, const std::string& message) {
  if (image_) image_->Warning(this, severity, message);
}

GifSubImage* GifImageList::SubImages(int index) const {
  // The cast is unchecked, so this list must hold GifSubImage objects only.
  return static_cast<GifSubImage*>(Items(index));
}

// The sub-image must not be null, since its image is read here.
GifExtensionList::GifExtensionList(GifSubImage* subImage)
    : GifList(subImage->Image()), subImage_(subImage) {}

GifExtension* GifExtensionList::Extensions(int index) const {
  return static_cast<GifExtension*>(Items(index));
}

// --- header ----------------------------------------------------------------------------------

GifHeader::GifHeader(GifImage* image) : GifItem(image), globalColorTable_(this) {}

// Only the values are copied; the target header stays attached to its own image.
void GifHeader::AssignTo(GifHeader& dest) const {
  dest.LogicalScreenWidth = LogicalScreenWidth;
  dest.LogicalScreenHeight = LogicalScreenHeight;
  dest.PackedFields = PackedFields;
  dest.BackgroundColorIndex = BackgroundColorIndex;
  dest.PixelAspectRatio = PixelAspectRatio;
  dest.globalColorTable_.Assign(globalColorTable_);
}

GifVersion GifHeader::Version() const {
  // A sorted colour table and a pixel aspect ratio came with GIF89a, so using either one raises
  // the version.
  return (globalColorTable_.SortFlag || PixelAspectRatio != 0) ? GifVersion::GIF89a
                                                               : GifVersion::GIF87a;
}

namespace {

// The deepest colour table of the image: the global one or any image's local one.
int largestColorBits(const GifImage& image) {
  int bits = image.Header().GlobalColorTable().BitsPerPixel();
  for (int i = 0; i < image.Images().Count(); ++i)
    bits = std::max(bits, image.Images().SubImages(i)->LocalColorTable().BitsPerPixel());
  return bits;
}

}  // namespace

// Rebuilds the packed byte from the colour tables. Bits 4 to 6 hold the deepest table's bits less
// one, bit 7 marks a global table, bit 3 its sort flag, and bits 0 to 2 its own bits less one.
// With m = 8 and a sorted table of g = 2 this gives 0x70 | 0x80 | 0x08 | 0x01 = 0xF9. The header
// must belong to an image, because the local tables are searched too.
void GifHeader::Prepare() {
  const int g = globalColorTable_.BitsPerPixel();
  const int m = largestColorBits(*Image());
  const bool hasGlobal = globalColorTable_.EntryCount() > 0;
  std::uint8_t packed = std::uint8_t(((m - 1) & 7) << 4);
  if (hasGlobal) {
    packed |= 0x80;
    if (globalColorTable_.SortFlag) packed |= 0x08;
    packed |= std::uint8_t(g - 1);
  } else {
    // Without a global table the low bits repeat the colour resolution: m = 4 gives 0x33.
    packed |= std::uint8_t((m - 1) & 7);
  }
  PackedFields = packed;
}

void GifHeader::Clear() {
  globalColorTable_.Clear();
  LogicalScreenWidth = 0;
  LogicalScreenHeight = 0;
  // This measures the local tables of the images still in the list, which is why GifImage::Clear
  // empties that list before the header.
  Prepare();
}

// --- images ----------------------------------------------------------------------------------

GifSubImage::GifSubImage(GifImage* image)
    : GifItem(image), localColorTable_(this), extensions_(this) {}

GifSubImage::~GifSubImage() {
  // The extensions have to go while this object is still whole, because a graphic control
  // extension calls back into its image from its destructor.
  Clear();
}

void GifSubImage::SetInterlaced(bool on) {
  if (on) {
    ImageDescriptor.PackedFields |= kIdInterlaced;
  } else {
    ImageDescriptor.PackedFields &= std::uint8_t(~kIdInterlaced);
  }
}

// Allocates pixels for the current Width and Height and leaves them uninitialised; the caller must
// fill them. The old buffer is freed first, so the two never exist together.
void GifSubImage::NewImage() {
  data_.reset();
  // Both sides are widened before multiplying: 65535 x 65535 = 4294836225 does not fit a 32-bit
  // int.
  dataSize_ = std::size_t(Width()) * std::size_t(Height());
  if (dataSize_ > 0) data_.reset(new std::uint8_t[dataSize_]);
}

bool GifSubImage::Empty() const {
  // The sides are tested as well as the buffer, since the descriptor can change after NewImage.
  return !data_ || dataSize_ == 0 || Width() == 0 || Height() == 0;
}

GifVersion GifSubImage::Version() const {
  if (localColorTable_.SortFlag) return GifVersion::GIF89a;
  GifVersion v = GifVersion::GIF87a;
  // The image needs the highest version that any of its extensions needs; the enum's order makes
  // max work.
  for (int i = 0; i < extensions_.Count(); ++i)
    v = std::max(v, extensions_.Extensions(i)->Version());
  return v;
}

int GifSubImage::ColorResolution() const {
  if (localColorTable_.EntryCount() > 0) return localColorTable_.BitsPerPixel();
  // Without a local table the depth comes from the deepest table of the whole GIF, so the image
  // must be attached to one.
  return largestColorBits(*Image());
}

void GifSubImage::Prepare() {
  std::uint8_t& packed = ImageDescriptor.PackedFields;
  if (localColorTable_.EntryCount() > 0) {
    packed = std::uint8_t(kIdLocalColorTable | (localColorTable_.SortFlag ? kIdSort : 0) |
                          (localColorTable_.BitsPerPixel() - 1));
  } else {
    // With no local table, its flag, sort bit and size bits are cleared; the interlaced and
    // reserved bits stay.
    packed &= std::uint8_t(kIdInterlaced | kIdReserved);
  }
}

void GifSubImage::Clear() {
  // A graphic control extension resets gce_ as it is destroyed, so the extensions go before the
  // rest of the state.
  extensions_.Clear();
  localColorTable_.Clear();
  data_.reset();
  dataSize_ = 0;
  ImageDescriptor.Width = 0;
  ImageDescriptor.Height = 0;
  transparent_ = false;
  gce_ = nullptr;
  // The cached bitmap, palette and mask belong to the old pixels and must not outlive them.
  FreeBitmap();
  FreePalette();
  FreeMask();
}

void GifSubImage::Assign(const GifSubImage& source) {
  // Clearing first would destroy the source if it were this same image.
  if (&source == this) return;
  Clear();
  ImageDescriptor = source.ImageDescriptor;
  // The buffer is sized from the descriptor, which therefore has to be copied before this call.
  NewImage();
  // When the source's buffer does not match its descriptor, the pixels become 0 rather than
  // staying uninitialised.
  if (dataSize_ > 0 && source.dataSize_ == dataSize_)
    std::copy(source.data_.get(), source.data_.get() + dataSize_, data_.get());
  else if (dataSize_ > 0)
    std::fill(data_.get(), data_.get() + dataSize_, std::uint8_t(0));
  localColorTable_.Assign(source.localColorTable_);
  for (int i = 0; i < source.extensions_.Count(); ++i) {
    // Each clone is made for this image, and a graphic control clone can claim the slot that Clear
    // has emptied.
    extensions_.Add(source.extensions_.Extensions(i)->Clone(this));
  }
  transparent_ = source.transparent_;
}

// Changes the back pointers only, not ownership. The image, its extension list and every extension
// hold a pointer each; one left behind would send its warnings to the old image.
void GifSubImage::MoveTo(GifImage* image) {
  SetImage(image);
  extensions_.SetImage(image);
  for (int i = 0; i < extensions_.Count(); ++i) extensions_.Items(i)->SetImage(image);
}

// --- the graphic -----------------------------------------------------------------------------

void Graphic::Progress(const GifObject* sender, ProgressStage stage, int percent, bool redrawNow,
                       const std::string& message) {
  if (OnProgress) OnProgress(sender, stage, percent, redrawNow, message);
}

void Graphic::Changed() {
  if (OnChange) OnChange(this);
}

// The default options are copied, so changing them later affects only images created afterwards.
GifImage::GifImage() : DrawOptions(GIFImageDefaultDrawOptions), header_(this), images_(this) {}

GifImage::~GifImage() {
  StopDraw();
  // Emptied by hand so that the images are destroyed while the GifImage they point to still has
  // all its members.
  images_.Clear();
}

void GifImage::Warning(const GifObject* sender, GifSeverity severity, const std::string& message) {
  if (OnWarning) OnWarning(sender, severity, message);
}

void GifImage::Clear() {
  StopDraw();
  FreeBitmap();
  images_.Clear();
  header_.Clear();
  FreePalette();
}

GifVersion GifImage::FileVersion() const {
  if (images_.Count() == 0) return GifVersion::Unknown;
  GifVersion v = header_.Version();
  // GIF89a is the highest version, so the search stops as soon as it is reached.
  for (int i = 0; i < images_.Count() && v < GifVersion::GIF89a; ++i)
    v = std::max(v, images_.SubImages(i)->Version());
  return v;
}

int GifImage::Add(const Bitmap& source) {
  auto image = std::make_unique<GifSubImage>(this);
  image->Assign(source);
  return AddChecked(std::move(image));
}

int GifImage::Add(std::unique_ptr<GifSubImage> source) {
  if (!source) throw GIFException("Object type not supported for operation");
  // An image made for another GIF is attached to this one before it is added, so its later
  // warnings arrive here.
  if (source->Image() != this) source->MoveTo(this);
  return AddChecked(std::move(source));
}

int GifImage::Add(std::unique_ptr<GifObject> source) {
  // The type is checked while source still owns the object, so the throw frees an unsuitable one.
  // A null source fails the same way.
  auto* image = dynamic_cast<GifSubImage*>(source.get());
  if (!image) throw GIFException("Object type not supported for operation");
  source.release();
  return Add(std::unique_ptr<GifSubImage>(image));
}

// The size check comes before any change, so a refused frame leaves the tree as it was. Otherwise
// the logical screen grows to hold the frame: on a screen 100 wide, a frame at Left 90 with Width
// 20 makes it 110. A cleared image has a 0 x 0 screen, so its first frame with an extent sets the
// size and raises these warnings too.
int GifImage::AddChecked(std::unique_ptr<GifSubImage> image) {
  const int right = image->Left() + image->Width();
  const int bottom = image->Top() + image->Height();
  // The logical screen is 16 bits wide on file; a frame beyond it could not be written.
  if (right > kMaxGifSide || bottom > kMaxGifSide)
    throw GIFException("Image exceeds the largest GIF screen of 65535 x 65535 pixels");
  // Kept because the unique_ptr is empty after the move, while the warning below still names the
  // frame.
  GifSubImage* added = image.get();
  const int index = images_.Add(std::move(image));
  bool changed = false;
  if (right > header_.LogicalScreenWidth) {
    header_.LogicalScreenWidth = std::uint16_t(right);
    Warning(this, GifSeverity::Warning, "Image width too small for contained frames");
    changed = true;
  }
  if (bottom > header_.LogicalScreenHeight) {
    header_.LogicalScreenHeight = std::uint16_t(bottom);
    Warning(this, GifSeverity::Warning, "Image height too small for contained frames");
    changed = true;
  }
  if (changed) {
    Warning(added, GifSeverity::Warning, "Image exceeds Logical Screen size");
    // The cached rendering was made for the smaller screen. A frame that fits does not reach this
    // point and raises no Changed.
    FreeBitmap();
    Changed();
  }
  return index;
}

void GifImage::Assign(const Bitmap& source) {
  Clear();
  Add(source);
}

void GifImage::ReturnData(IndexedPicture& source) {
  // Only the first image is handed back; without images the source is left untouched.
  if (images_.Count() > 0) images_.SubImages(0)->ReturnData(source);
}

void GifImage::AssignToEncode(IndexedPicture& source) {
  Clear();
  auto image = std::make_unique<GifSubImage>(this);
  image->Assign(source);
  AddChecked(std::move(image));
}

void GifImage::AssignToEncode(const Bitmap& source) {
  Clear();
  auto image = std::make_unique<GifSubImage>(this);
  image->Assign(source, false);
  AddChecked(std::move(image));
}

// Copies the tree image by image. OnProgress and OnChange stay those of this object, while the
// drawing options and the warning handler are taken over.
void GifImage::Assign(const GifImage& source) {
  if (&source == this) return;
  Clear();
  source.header_.AssignTo(header_);
  for (int i = 0; i < source.images_.Count(); ++i) {
    auto copy = std::make_unique<GifSubImage>(this);
    copy->Assign(*source.images_.SubImages(i));
    // Added directly, not through AddChecked: the screen size came with the header and must stay
    // as the source has it, without growing or warning.
    images_.Add(std::move(copy));
  }
  DrawOptions = source.DrawOptions;
  OnWarning = source.OnWarning;
  // Raised last, when listeners can see the complete copy.
  Changed();
}

// Another GIF is copied with all its frames; any other graphic is drawn into a bitmap and becomes
// a single frame.
void GifImage::Assign(Graphic& source) {
  if (auto* gif = dynamic_cast<GifImage*>(&source)) {
    Assign(static_cast<const GifImage&>(*gif));
    return;
  }
  Bitmap picture(source.Width(), source.Height(), PixelFormat::Device);
  if (!picture.empty()) source.Draw(picture, Rect{0, 0, picture.width(), picture.height()});
  // Cleared only after the drawing, so an exception from the source's Draw leaves the old content
  // in place.
  Clear();
  Add(picture);
}

}  // namespace tapestra::gif
