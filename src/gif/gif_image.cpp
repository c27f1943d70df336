// The object tree itself: ownership, clearing, the logical-screen rule of Add, versions,
// warnings and progress. Writing is in gif_writer.cpp, reading in gif_reader.cpp, conversion in
// gif_convert.cpp, the rendering cache in gif_render_cache.cpp, drawing in gif_draw.cpp.

#include "gif/gif_image.h"

#include <algorithm>

namespace tapestra::gif {

// --- items and lists -------------------------------------------------------------------------

void TGIFItem::Warning(TGIFSeverity severity, const std::string& message) {
  // An item without an owning image drops the warning.
  if (image_) image_->Warning(this, severity, message);
}

int TGIFList::Add(std::unique_ptr<TGIFItem> item) {
  items_.push_back(std::move(item));
  return Count() - 1;
}

void TGIFList::Insert(int index, std::unique_ptr<TGIFItem> item) {
  // Out-of-range positions are pulled in: a negative index inserts at the front, one beyond Count
  // appends. Delete and Extract have no such clamp and need an index from 0 to Count - 1.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, std::move(item));
}

void TGIFList::Delete(int index) {
  items_.erase(items_.begin() + index);
}

std::unique_ptr<TGIFItem> TGIFList::Extract(int index) {
  std::unique_ptr<TGIFItem> item = std::move(items_[std::size_t(index)]);
  // The slot holds null after the move, so erasing it destroys nothing.
  items_.erase(items_.begin() + index);
  return item;
}

int TGIFList::IndexOf(const TGIFItem* item) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[std::size_t(i)].get() == item) return i;
  return -1;
}

void TGIFList::Clear() {
  // Items are destroyed while the list still exists, last first.
  while (!items_.empty()) items_.pop_back();
}

void TGIFList::Warning(TGIFSeverity severity, const std::string& message) {
  if (image_) image_->Warning(this, severity, message);
}

TGIFSubImage* TGIFImageList::SubImages(int index) const {
  // The cast is unchecked. Add takes any TGIFItem, so callers must put only TGIFSubImage objects
  // into this list.
  return static_cast<TGIFSubImage*>(Items(index));
}

// subImage must not be null, as its image is read here. The sub-image passes itself while still
// under construction, which works because its TGIFItem base is already set up.
TGIFExtensionList::TGIFExtensionList(TGIFSubImage* subImage)
    : TGIFList(subImage->Image()), subImage_(subImage) {}

TGIFExtension* TGIFExtensionList::Extensions(int index) const {
  return static_cast<TGIFExtension*>(Items(index));
}

// --- header ----------------------------------------------------------------------------------

TGIFHeader::TGIFHeader(TGIFImage* image) : TGIFItem(image), globalColorTable_(this) {}

void TGIFHeader::AssignTo(TGIFHeader& dest) const {
  dest.LogicalScreenWidth = LogicalScreenWidth;
  dest.LogicalScreenHeight = LogicalScreenHeight;
  dest.PackedFields = PackedFields;
  dest.BackgroundColorIndex = BackgroundColorIndex;
  dest.PixelAspectRatio = PixelAspectRatio;
  dest.globalColorTable_.Assign(globalColorTable_);
}

TGIFVersion TGIFHeader::Version() const {
  // A sorted global table or a nonzero aspect ratio is enough to need GIF89a.
  return (globalColorTable_.SortFlag || PixelAspectRatio != 0) ? TGIFVersion::GIF89a
                                                               : TGIFVersion::GIF87a;
}

namespace {

// The deepest colour table of the image: the global one or any image's local one.
int largestColorBits(const TGIFImage& image) {
  // Empty tables count as 0 bits, so the result is 0 when no table has entries.
  int bits = image.Header().GlobalColorTable().BitsPerPixel();
  for (int i = 0; i < image.Images().Count(); ++i)
    bits = std::max(bits, image.Images().SubImages(i)->LocalColorTable().BitsPerPixel());
  return bits;
}

}  // namespace

// Packs the deepest table's bits minus 1 into bits 4-6, the global table flag into bit 7, its sort
// flag into bit 3 and its own bits minus 1 into bits 0-2. A sorted global table of 4 entries (g =
// 2) beside a local one of 256 (m = 8) gives 0x70 + 0x80 + 0x08 + 0x01 = 0xF9.
void TGIFHeader::Prepare() {
  const int g = globalColorTable_.BitsPerPixel();
  const int m = largestColorBits(*Image());
  const bool hasGlobal = globalColorTable_.EntryCount() > 0;
  // With no table at all m is 0, and the mask turns -1 into 7; the whole byte then becomes 0x77.
  std::uint8_t packed = std::uint8_t(((m - 1) & 7) << 4);
  if (hasGlobal) {
    packed |= 0x80;
    if (globalColorTable_.SortFlag) packed |= 0x08;
    packed |= std::uint8_t(g - 1);
  } else {
    packed |= std::uint8_t((m - 1) & 7);
  }
  PackedFields = packed;
}

// The table is emptied before Prepare so that the new PackedFields carries no global table flag.
// BackgroundColorIndex and PixelAspectRatio keep their values.
void TGIFHeader::Clear() {
  globalColorTable_.Clear();
  LogicalScreenWidth = 0;
  LogicalScreenHeight = 0;
  Prepare();
}

// --- images ----------------------------------------------------------------------------------

TGIFSubImage::TGIFSubImage(TGIFImage* image)
    : TGIFItem(image), localColorTable_(this), extensions_(this) {}

// Clearing in the body destroys the extensions while the other members still exist; a graphic
// control block writes to gce_ from its destructor.
TGIFSubImage::~TGIFSubImage() {
  Clear();
}

void TGIFSubImage::SetInterlaced(bool on) {
  if (on) {
    ImageDescriptor.PackedFields |= kIdInterlaced;
  } else {
    ImageDescriptor.PackedFields &= std::uint8_t(~kIdInterlaced);
  }
}

void TGIFSubImage::NewImage() {
  data_.reset();
  // Multiplied as size_t because 65535 x 65535 = 4294836225 does not fit an int. The size is set
  // before the allocation, so after a failed one dataSize_ can be nonzero with data_ null; Empty
  // tests both.
  dataSize_ = std::size_t(Width()) * std::size_t(Height());
  if (dataSize_ > 0) data_.reset(new std::uint8_t[dataSize_]);
}

bool TGIFSubImage::Empty() const {
  return !data_ || dataSize_ == 0 || Width() == 0 || Height() == 0;
}

TGIFVersion TGIFSubImage::Version() const {
  if (localColorTable_.SortFlag) return TGIFVersion::GIF89a;
  TGIFVersion v = TGIFVersion::GIF87a;
  // Extensions answer GIF89a, so a single one raises the image to that version.
  for (int i = 0; i < extensions_.Count(); ++i)
    v = std::max(v, extensions_.Extensions(i)->Version());
  return v;
}

int TGIFSubImage::ColorResolution() const {
  if (localColorTable_.EntryCount() > 0) return localColorTable_.BitsPerPixel();
  // Without a local table the indices are sized for the deepest table anywhere in the tree, so the
  // owning image must be set.
  return largestColorBits(*Image());
}

void TGIFSubImage::Prepare() {
  std::uint8_t& packed = ImageDescriptor.PackedFields;
  if (localColorTable_.EntryCount() > 0) {
    packed = std::uint8_t(kIdLocalColorTable | (localColorTable_.SortFlag ? kIdSort : 0) |
                          (localColorTable_.BitsPerPixel() - 1));
  } else {
    // Without a local table only the interlace and reserved bits survive (mask 0x58): 0xC7 becomes
    // 0x40.
    packed &= std::uint8_t(kIdInterlaced | kIdReserved);
  }
}

// The extensions go first, since a graphic control block being destroyed calls back into this
// image.
void TGIFSubImage::Clear() {
  extensions_.Clear();
  localColorTable_.Clear();
  data_.reset();
  dataSize_ = 0;
  ImageDescriptor.Width = 0;
  ImageDescriptor.Height = 0;
  transparent_ = false;
  gce_ = nullptr;
  FreeBitmap();
  FreePalette();
  FreeMask();
}

void TGIFSubImage::Assign(const TGIFSubImage& source) {
  // Without this test Clear would wipe the source before it is copied.
  if (&source == this) return;
  Clear();
  // Comes after Clear, which zeroes Width and Height, and before NewImage, which sizes the buffer
  // from them.
  ImageDescriptor = source.ImageDescriptor;
  NewImage();
  // If the source's buffer does not match its descriptor, for example when it has no data, every
  // pixel becomes index 0 instead of staying undefined.
  if (dataSize_ > 0 && source.dataSize_ == dataSize_)
    std::copy(source.data_.get(), source.data_.get() + dataSize_, data_.get());
  else if (dataSize_ > 0)
    std::fill(data_.get(), data_.get() + dataSize_, std::uint8_t(0));
  localColorTable_.Assign(source.localColorTable_);
  for (int i = 0; i < source.extensions_.Count(); ++i) {
    // Clone binds each block to this image. Clear has reset gce_, so the first graphic control
    // block copied becomes the one this image uses.
    extensions_.Add(source.extensions_.Extensions(i)->Clone(this));
  }
  // Cloning does not set the flag; it is otherwise set when a graphic control block is read.
  // Cached renderings are not copied.
  transparent_ = source.transparent_;
}

// The owner pointer is stored separately in the image, its extension list and each block, so all
// three are updated. The blocks' sub-image pointers stay valid because this object itself does not
// move.
void TGIFSubImage::MoveTo(TGIFImage* image) {
  SetImage(image);
  extensions_.SetImage(image);
  for (int i = 0; i < extensions_.Count(); ++i) extensions_.Items(i)->SetImage(image);
}

// --- the graphic -----------------------------------------------------------------------------

void TGraphic::Progress(const TPersistent* sender, TProgressStage stage, int percent,
                        bool redrawNow, const std::string& message) {
  if (OnProgress) OnProgress(sender, stage, percent, redrawNow, message);
}

void TGraphic::Changed() {
  if (OnChange) OnChange(this);
}

TGIFImage::TGIFImage() : DrawOptions(GIFImageDefaultDrawOptions), header_(this), images_(this) {}

TGIFImage::~TGIFImage() {
  // Drawing stops before the images it may be using are destroyed.
  StopDraw();
  images_.Clear();
}

void TGIFImage::Warning(const TPersistent* sender, TGIFSeverity severity,
                        const std::string& message) {
  if (OnWarning) OnWarning(sender, severity, message);
}

void TGIFImage::Clear() {
  StopDraw();
  FreeBitmap();
  // The images go before the header, because the header's Clear runs Prepare, which scans their
  // local tables. No change notice is sent from here; callers send their own.
  images_.Clear();
  header_.Clear();
  FreePalette();
}

TGIFVersion TGIFImage::FileVersion() const {
  if (images_.Count() == 0) return TGIFVersion::Unknown;
  TGIFVersion v = header_.Version();
  // Stops at the first GIF89a, the highest version there is.
  for (int i = 0; i < images_.Count() && v < TGIFVersion::GIF89a; ++i)
    v = std::max(v, images_.SubImages(i)->Version());
  return v;
}

int TGIFImage::Add(const Bitmap& source) {
  auto image = std::make_unique<TGIFSubImage>(this);
  image->Assign(source);
  // The new image joins the list only here, so a conversion that raises leaves no half-made frame
  // behind.
  return AddChecked(std::move(image));
}

int TGIFImage::Add(std::unique_ptr<TGIFSubImage> source) {
  if (!source) throw GIFException("Object type not supported for operation");
  // A foreign image is moved first so that its warnings reach this image.
  if (source->Image() != this) source->MoveTo(this);
  return AddChecked(std::move(source));
}

int TGIFImage::Add(std::unique_ptr<TPersistent> source) {
  auto* image = dynamic_cast<TGIFSubImage*>(source.get());
  if (!image) throw GIFException("Object type not supported for operation");
  // Ownership is released only once the cast has succeeded; on a failed cast the source still
  // frees the object.
  source.release();
  return Add(std::unique_ptr<TGIFSubImage>(image));
}

// Grows the logical screen to hold the new frame and never shrinks it. A frame at Left 300 with
// Width 400 on a screen 640 wide makes it 700 wide. After Clear the screen is 0 x 0, so a first
// frame of 640 x 480 grows both sides and sends all three warnings.
int TGIFImage::AddChecked(std::unique_ptr<TGIFSubImage> image) {
  const int right = image->Left() + image->Width();
  // The sums are ints, so the check sees the true edge: 65000 + 600 = 65600 is refused, where 16
  // bits would have wrapped it to 64.
  const int bottom = image->Top() + image->Height();
  // The logical screen is 16 bits wide on file; a frame beyond it could not be written.
  if (right > kMaxGifSide || bottom > kMaxGifSide)
    throw GIFException("Image exceeds the largest GIF screen of 65535 x 65535 pixels");
  // Kept because image is null after the move, while the last warning needs the new frame as its
  // sender.
  TGIFSubImage* added = image.get();
  const int index = images_.Add(std::move(image));
  bool changed = false;
  if (right > header_.LogicalScreenWidth) {
    header_.LogicalScreenWidth = std::uint16_t(right);
    Warning(this, TGIFSeverity::Warning, "Image width too small for contained frames");
    changed = true;
  }
  if (bottom > header_.LogicalScreenHeight) {
    header_.LogicalScreenHeight = std::uint16_t(bottom);
    Warning(this, TGIFSeverity::Warning, "Image height too small for contained frames");
    changed = true;
  }
  if (changed) {
    Warning(added, TGIFSeverity::Warning, "Image exceeds Logical Screen size");
    FreeBitmap();
    Changed();
  }
  return index;
}

void TGIFImage::Assign(const Bitmap& source) {
  Clear();
  Add(source);
}

void TGIFImage::ReturnData(IndexedPicture& source) {
  // Only the first image is asked, which is the single one AssignToEncode makes. Call this before
  // Clear or another assignment, since those destroy that image.
  if (images_.Count() > 0) images_.SubImages(0)->ReturnData(source);
}

void TGIFImage::AssignToEncode(IndexedPicture& source) {
  Clear();
  auto image = std::make_unique<TGIFSubImage>(this);
  image->Assign(source);
  AddChecked(std::move(image));
}

void TGIFImage::AssignToEncode(const Bitmap& source) {
  Clear();
  auto image = std::make_unique<TGIFSubImage>(this);
  image->Assign(source, false);
  AddChecked(std::move(image));
}

// Copies go straight into the list without AddChecked: the screen size comes from the source's
// header, so it stays as it is and no size warnings are sent. OnProgress and OnChange keep this
// image's own handlers.
void TGIFImage::Assign(const TGIFImage& source) {
  if (&source == this) return;
  Clear();
  source.header_.AssignTo(header_);
  for (int i = 0; i < source.images_.Count(); ++i) {
    auto copy = std::make_unique<TGIFSubImage>(this);
    copy->Assign(*source.images_.SubImages(i));
    images_.Add(std::move(copy));
  }
  DrawOptions = source.DrawOptions;
  OnWarning = source.OnWarning;
  Changed();
}

void TGIFImage::Assign(TGraphic& source) {
  if (auto* gif = dynamic_cast<TGIFImage*>(&source)) {
    Assign(static_cast<const TGIFImage&>(*gif));
    return;
  }
  Bitmap picture(source.Width(), source.Height(), PixelFormat::Device);
  // The source is drawn before Clear, so a drawing that raises leaves this image's contents in
  // place.
  if (!picture.empty()) source.Draw(picture, Rect{0, 0, picture.width(), picture.height()});
  Clear();
  Add(picture);
}

}  // namespace tapestra::gif
