#pragma once
// The GIF object tree: a GifImage holds a header with the global colour table, a list of
// images, and per image its extension blocks and local colour table. The tree itself lives in
// gif_image.cpp, gif_colormap.cpp and gif_extension.cpp; the same tree is written
// (gif_writer.cpp, lzw_encoder.cpp), filled from a Bitmap (gif_convert.cpp), read
// (gif_reader.cpp, gif_extension_reader.cpp), rendered into a cached bitmap
// (gif_render_cache.cpp) and drawn (gif_draw.cpp).
//
// Lists own their items (std::unique_ptr); every item and list keeps a plain pointer to the
// GifImage that owns it, which receives its warnings.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/indexed_picture.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/geometry.h"
#include "platform/stream.h"

namespace tapestra::gif {

class GifImage;
class GifSubImage;
class GifExtension;
class GifGraphicControlExtension;

// Base of everything that can send a warning or a progress report.
class GifObject {
 public:
  virtual ~GifObject() = default;
};

enum class GifVersion { Unknown, GIF87a, GIF89a };  // ordered: a max() picks the needed one

enum class GifSeverity { Information, Warning, Error };
enum class ProgressStage { Starting, Running, Ending };

using GifWarningHandler =
    std::function<void(const GifObject* sender, GifSeverity severity, const std::string& message)>;
using ProgressHandler =
    std::function<void(const GifObject* sender, ProgressStage stage, int percent, bool redrawNow,
                       const std::string& message)>;

// The largest side the 16-bit fields of a GIF file can hold.
constexpr int kMaxGifSide = 65535;

// ---------------------------------------------------------------------------------------------
// Colour tables

struct GifColor {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  friend bool operator==(const GifColor&, const GifColor&) = default;
};

class GifColorMap : public GifObject {
 public:
  GifColorMap() = default;
  GifColorMap(const GifColorMap&) = delete;
  GifColorMap& operator=(const GifColorMap&) = delete;

  int EntryCount() const { return count_; }
  int EntryCapacity() const { return static_cast<int>(entries_.size()); }
  bool SortFlag = false;
  // 0 for an empty table, else the smallest n (1..8) with 2^n >= EntryCount.
  int BitsPerPixel() const;

  const GifColor& Entry(int index) const { return entries_[std::size_t(index)]; }
  GifColor& Entry(int index) { return entries_[std::size_t(index)]; }
  // An entry as a platform colour (red in the lowest byte).
  Color Colors(int index) const;

  void Clear();
  // Room for n entries: 16 up to 16, else n rounded up to a multiple of 32, at most 256.
  void Grow(int n);
  // Index of an entry equal in all three bytes, or -1; searches backwards unless SortFlag.
  int FindEntry(Color color) const;
  // Index of the colour, appending it when absent; "Color table overflow" at a 257th colour.
  int Add(Color color);
  // Replaces the entries by n DIB entries of 4 bytes (blue, green, red, reserved); n <= 256.
  void ImportDIBColors(const std::uint8_t* table, int n);
  // Copy from another colour table.
  void Assign(const GifColorMap& source);

  // Writes EntryCount entries and black padding up to 2^BitsPerPixel; nothing when empty.
  void SaveToStream(Stream& stream) const;
  // Reading: count entries of 3 bytes as they stand (reader's side).
  void LoadFromStream(Stream& stream, int count);

  // Reorders the entries by how often the owner's pixels use them and sets SortFlag.
  virtual void Optimize() = 0;
  // Tells the owner that the entries changed.
  virtual void Changed() = 0;
  virtual void Warning(GifSeverity severity, const std::string& message) = 0;

 protected:
  // Moves entries into the order given (order[newIndex] = oldIndex) and returns the remap
  // (remap[oldIndex] = newIndex) for the pixels.
  std::array<std::uint8_t, 256> Reorder(const std::vector<int>& order);

 private:
  std::vector<GifColor> entries_;  // size == EntryCapacity
  int count_ = 0;
};

class GifHeader;

class GifGlobalColorMap : public GifColorMap {
 public:
  explicit GifGlobalColorMap(GifHeader* header) : header_(header) {}
  void Optimize() override;
  void Changed() override;
  void Warning(GifSeverity severity, const std::string& message) override;
  GifHeader* Header() const { return header_; }

 private:
  GifHeader* header_;
};

class GifLocalColorMap : public GifColorMap {
 public:
  explicit GifLocalColorMap(GifSubImage* subImage) : subImage_(subImage) {}
  void Optimize() override;
  void Changed() override;
  void Warning(GifSeverity severity, const std::string& message) override;
  GifSubImage* SubImage() const { return subImage_; }

 private:
  GifSubImage* subImage_;
};

// ---------------------------------------------------------------------------------------------
// Items and lists

class GifItem : public GifObject {
 public:
  explicit GifItem(GifImage* image) : image_(image) {}
  GifItem& operator=(const GifItem&) = delete;

  virtual GifVersion Version() const { return GifVersion::GIF87a; }
  // Forwards to the owning image with this item as sender.
  virtual void Warning(GifSeverity severity, const std::string& message);
  virtual void SaveToStream(Stream& stream) = 0;
  virtual void LoadFromStream(Stream& stream) = 0;

  GifImage* Image() const { return image_; }
  void SetImage(GifImage* image) { image_ = image; }

 protected:
  // A copy keeps the owner; whoever adds it elsewhere moves it (the extensions' Clone).
  GifItem(const GifItem&) = default;

 private:
  GifImage* image_;
};

// An ordered owning list of items.
class GifList : public GifObject {
 public:
  explicit GifList(GifImage* image) : image_(image) {}
  GifList(const GifList&) = delete;
  GifList& operator=(const GifList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  GifItem* Items(int index) const { return items_[std::size_t(index)].get(); }
  int Add(std::unique_ptr<GifItem> item);
  void Insert(int index, std::unique_ptr<GifItem> item);
  // Removes and destroys one item.
  void Delete(int index);
  // Removes one item without destroying it.
  std::unique_ptr<GifItem> Extract(int index);
  int IndexOf(const GifItem* item) const;
  void Clear();

  virtual void Warning(GifSeverity severity, const std::string& message);
  // Every item's SaveToStream, in list order.
  virtual void SaveToStream(Stream& stream);
  virtual void LoadFromStream(Stream& stream) = 0;

  GifImage* Image() const { return image_; }
  void SetImage(GifImage* image) { image_ = image; }

 private:
  GifImage* image_;
  std::vector<std::unique_ptr<GifItem>> items_;
};

class GifImageList : public GifList {
 public:
  using GifList::GifList;
  GifSubImage* SubImages(int index) const;
  // Each image, then a progress report "Saving..." of images written so far.
  void SaveToStream(Stream& stream) override;
  void LoadFromStream(Stream& stream) override;
};

class GifExtensionList : public GifList {
 public:
  GifExtensionList(GifSubImage* subImage);
  GifExtension* Extensions(int index) const;
  GifSubImage* SubImage() const { return subImage_; }
  void LoadFromStream(Stream& stream) override;

 private:
  GifSubImage* subImage_;
};

// ---------------------------------------------------------------------------------------------
// Header and images

class GifHeader : public GifItem {
 public:
  explicit GifHeader(GifImage* image);

  // The Logical Screen Descriptor, written as one 7-byte block.
  std::uint16_t LogicalScreenWidth = 0;
  std::uint16_t LogicalScreenHeight = 0;
  std::uint8_t PackedFields = 0;
  std::uint8_t BackgroundColorIndex = 0;
  std::uint8_t PixelAspectRatio = 0;

  GifGlobalColorMap& GlobalColorTable() { return globalColorTable_; }
  const GifGlobalColorMap& GlobalColorTable() const { return globalColorTable_; }

  // Copy to another header (descriptor and global table).
  void AssignTo(GifHeader& dest) const;
  GifVersion Version() const override;
  // Recomputes PackedFields from the colour tables of the whole image.
  void Prepare();
  void SaveToStream(Stream& stream) override;
  void LoadFromStream(Stream& stream) override;
  // Sizes to 0, PackedFields recomputed, global table emptied.
  void Clear();

 private:
  GifGlobalColorMap globalColorTable_;
};

struct GifImageDescriptor {
  std::uint8_t Separator = 0x2C;
  std::uint16_t Left = 0;
  std::uint16_t Top = 0;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::uint8_t PackedFields = 0;
};

constexpr std::uint8_t kIdLocalColorTable = 0x80;
constexpr std::uint8_t kIdInterlaced = 0x40;
constexpr std::uint8_t kIdSort = 0x20;
constexpr std::uint8_t kIdReserved = 0x18;
constexpr std::uint8_t kIdColorTableSize = 0x07;

class GifSubImage : public GifItem {
 public:
  explicit GifSubImage(GifImage* image);
  ~GifSubImage() override;

  GifImageDescriptor ImageDescriptor;
  int Left() const { return ImageDescriptor.Left; }
  int Top() const { return ImageDescriptor.Top; }
  int Width() const { return ImageDescriptor.Width; }
  int Height() const { return ImageDescriptor.Height; }
  bool Interlaced() const { return (ImageDescriptor.PackedFields & kIdInterlaced) != 0; }
  void SetInterlaced(bool on);

  // One colour index per pixel, rows top to bottom, Width bytes each; null when DataSize is 0.
  std::uint8_t* Data() { return data_.get(); }
  const std::uint8_t* Data() const { return data_.get(); }
  std::size_t DataSize() const { return dataSize_; }
  // Frees Data and allocates Width x Height bytes (contents undefined), or none for size 0.
  void NewImage();
  bool Empty() const;

  GifLocalColorMap& LocalColorTable() { return localColorTable_; }
  const GifLocalColorMap& LocalColorTable() const { return localColorTable_; }
  GifExtensionList& Extensions() { return extensions_; }
  const GifExtensionList& Extensions() const { return extensions_; }

  // Copy from a platform bitmap: exact colours for Device bitmaps, the bitmap's own palette for
  // 1/4/8 bits, the halftone palette for the direct formats. Raises GIFException for a side
  // above 65535 and for a 257th colour. Without `keepCopy` the image keeps no copy of the
  // source (CachedBitmap stays empty) where the conversion can read the source itself.
  void Assign(const Bitmap& source, bool keepCopy = true);
  // The same from a Device picture converted beforehand (indexPicture): the same image. Its
  // data is the source's buffer, taken over; ReturnData gives it back.
  void Assign(IndexedPicture& source);
  void ReturnData(IndexedPicture& source);
  // Copy of another image: descriptor, local table, data and extensions.
  void Assign(const GifSubImage& source);
  // Hands the image and its extensions to another GifImage (Add of a foreign image).
  void MoveTo(GifImage* image);
  GifVersion Version() const override;
  // Bits per pixel of the colour indices: the local table's, else the largest of the image.
  int ColorResolution() const;
  // Recomputes the descriptor's PackedFields from the local table (done by every save).
  void Prepare();
  void SaveToStream(Stream& stream) override;
  // The image data: minimum code size, LZW sub-blocks, terminator.
  void WriteImageData(Stream& stream) const;
  void LoadFromStream(Stream& stream) override;
  void LoadFromFile(const std::string& path);
  // Empties extensions and table, frees Data, Width and Height 0, drops transparency and every
  // cached rendering; Left, Top and PackedFields stay.
  void Clear();

  // The image's own platform bitmap: the copy made by Assign, or the rendering made for drawing.
  const Bitmap* CachedBitmap() const { return bitmap_.get(); }

  // Transparency as the reader found it, and the first graphic control block made for the image.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on) { transparent_ = on; }
  GifGraphicControlExtension* GraphicControlExtension() const { return gce_; }
  void SetGraphicControlExtension(GifGraphicControlExtension* gce) { gce_ = gce; }

  // --- the rendering cache (gif_render_cache.cpp) ---------------------------------------------
  // The rendering: an 8-bit bitmap with the active table's palette (made on first use).
  const Bitmap& GetBitmap();
  // Palette of the rendering (active table, or the dither cube).
  const std::vector<Color>& Palette();
  void FreeBitmap();
  void FreePalette();
  void FreeMask();
  // Called by the local table when its entries change.
  void ColorMapChanged();

  // --- drawing (gif_draw.cpp) -------------------------------------------------------------
  // Draws this image into the target rectangle (already mapped to the frame).
  void Draw(Bitmap& target, Rect r, bool transparent);

 protected:
  // The rendering cache (and the copy of the source bitmap that Assign keeps).
  std::unique_ptr<Bitmap> bitmap_;
  std::unique_ptr<std::vector<Color>> palette_;
  std::vector<std::uint8_t> mask_;  // 1 bit per pixel, rows padded to 16 bits, MSB first
  int maskStride_ = 0;
  bool hasMask_ = false;
  // Whether the cached rendering was dithered to the colour cube; a change of the drawing
  // options or of the palette display flag then makes a new one.
  bool renderedDithered_ = false;
  bool transparent_ = false;
  GifGraphicControlExtension* gce_ = nullptr;

 private:
  void AssignDevice(const Bitmap& copy);
  void AssignPalettised(const Bitmap& copy);
  void ConvertProgress(ProgressStage stage, int percent);

  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t dataSize_ = 0;
  GifLocalColorMap localColorTable_;
  GifExtensionList extensions_;
};

class GifTrailer : public GifItem {
 public:
  using GifItem::GifItem;
  void SaveToStream(Stream& stream) override;  // the byte 0x3B
  void LoadFromStream(Stream& stream) override;
};

// ---------------------------------------------------------------------------------------------
// Extension blocks

constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kPlainTextLabel = 0x01;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kCommentLabel = 0xFE;
constexpr std::uint8_t kApplicationLabel = 0xFF;

class GifExtension : public GifItem {
 public:
  explicit GifExtension(GifSubImage* subImage);
  GifVersion Version() const override { return GifVersion::GIF89a; }
  // The introducer 0x21 and the label; subclasses write their body after it.
  void SaveToStream(Stream& stream) override;
  // Reads the introducer and the label again.
  void LoadFromStream(Stream& stream) override;
  virtual std::uint8_t ExtensionType() const = 0;
  // A copy of this block owned by another image.
  virtual std::unique_ptr<GifExtension> Clone(GifSubImage* owner) const = 0;
  GifSubImage* SubImage() const { return subImage_; }
  // Moves the block to another image (when that image is taken into another GifImage).
  void SetSubImage(GifSubImage* subImage);

 protected:
  GifExtension(const GifExtension&) = default;
  // Clone of every kind: the copy constructor, then the move to the new owner.
  template <class T>
  static std::unique_ptr<T> CloneTo(const T& source, GifSubImage* owner) {
    auto copy = std::make_unique<T>(source);
    copy->SetSubImage(owner);
    return copy;
  }

 private:
  GifSubImage* subImage_;
};

class GifGraphicControlExtension : public GifExtension {
 public:
  explicit GifGraphicControlExtension(GifSubImage* subImage);
  GifGraphicControlExtension(const GifGraphicControlExtension&) = default;
  std::unique_ptr<GifExtension> Clone(GifSubImage* owner) const override;
  ~GifGraphicControlExtension() override;
  std::uint8_t ExtensionType() const override { return kGraphicControlLabel; }
  void SaveToStream(Stream& stream) override;
  void LoadFromStream(Stream& stream) override;

  // The 6 body bytes.
  std::uint8_t BlockSize = 4;
  std::uint8_t PackedFields = 0;  // bits 2-4 disposal, bit 1 user input, bit 0 transparency
  std::uint16_t DelayTime = 0;    // hundredths of a second
  std::uint8_t TransparentColorIndex = 0;
  std::uint8_t Terminator = 0;

  bool Transparent() const { return (PackedFields & 0x01) != 0; }
  int Disposal() const { return (PackedFields >> 2) & 0x07; }

 private:
  // Becomes the image's graphic control block when it has none yet.
  void ClaimSubImage();
};

// Text lines, written as sub-blocks of up to 255 bytes each and a final 0.
using GifText = std::vector<std::string>;

class GifTextExtension : public GifExtension {
 public:
  explicit GifTextExtension(GifSubImage* subImage) : GifExtension(subImage) {}
  std::unique_ptr<GifExtension> Clone(GifSubImage* owner) const override;
  std::uint8_t ExtensionType() const override { return kPlainTextLabel; }
  void SaveToStream(Stream& stream) override;
  void LoadFromStream(Stream& stream) override;

  // The 13 body bytes.
  std::uint8_t BlockSize = 12;
  std::uint16_t Left = 0;
  std::uint16_t Top = 0;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::uint8_t CellWidth = 0;
  std::uint8_t CellHeight = 0;
  std::uint8_t TextFGColorIndex = 0;
  std::uint8_t TextBGColorIndex = 0;
  GifText Text;
};

class GifCommentExtension : public GifExtension {
 public:
  explicit GifCommentExtension(GifSubImage* subImage) : GifExtension(subImage) {}
  std::unique_ptr<GifExtension> Clone(GifSubImage* owner) const override;
  std::uint8_t ExtensionType() const override { return kCommentLabel; }
  void SaveToStream(Stream& stream) override;
  void LoadFromStream(Stream& stream) override;

  GifText Text;
};

using GifApplicationRec = std::array<std::uint8_t, 11>;  // 8 identifier + 3 authentication

class GifApplicationExtension : public GifExtension {
 public:
  explicit GifApplicationExtension(GifSubImage* subImage) : GifExtension(subImage) {}
  std::uint8_t ExtensionType() const override { return kApplicationLabel; }
  // The byte 11, the identifier, then SaveData.
  void SaveToStream(Stream& stream) override;
  void LoadFromStream(Stream& stream) override;
  // The application data after the identifier, ending with its 0 terminator. The base class
  // has none and writes only the terminator.
  virtual void SaveData(Stream& stream);
  virtual void LoadData(Stream& stream);

  std::unique_ptr<GifExtension> Clone(GifSubImage* owner) const override;
  GifApplicationRec Ident{};
  void SetIdent(const std::string& identifier, const std::string& authentication);
};

// A data sub-block: 1..255 bytes.
class GifBlock {
 public:
  explicit GifBlock(std::vector<std::uint8_t> data = {}) : Data(std::move(data)) {}
  std::vector<std::uint8_t> Data;
  void SaveToStream(Stream& stream) const;  // length byte and bytes
  void LoadFromStream(Stream& stream, std::uint8_t size);
};

class GifUnknownAppExtension : public GifApplicationExtension {
 public:
  explicit GifUnknownAppExtension(GifSubImage* subImage) : GifApplicationExtension(subImage) {}
  std::unique_ptr<GifExtension> Clone(GifSubImage* owner) const override;
  void SaveData(Stream& stream) override;
  void LoadData(Stream& stream) override;
  std::vector<GifBlock> Blocks;
};

class GifAppExtNSLoop : public GifApplicationExtension {
 public:
  explicit GifAppExtNSLoop(GifSubImage* subImage);
  std::unique_ptr<GifExtension> Clone(GifSubImage* owner) const override;
  void SaveData(Stream& stream) override;  // 3, 1, LoopCount, 0
  void LoadData(Stream& stream) override;
  std::uint16_t LoopCount = 0;
};

// ---------------------------------------------------------------------------------------------
// The graphic

// Drawing options (bit numbers as flags).
enum GifDrawOption : unsigned {
  goAsync = 1u << 0,
  goTransparent = 1u << 1,
  goAnimate = 1u << 2,
  goLoop = 1u << 3,
  goLoopContinously = 1u << 4,
  goValidateCanvas = 1u << 5,
  goDirectDraw = 1u << 6,
  goDither = 1u << 7,
  goAutoDither = 1u << 8,
};
using GifDrawOptions = unsigned;
// Copied into every new GifImage; 399 at start.
extern GifDrawOptions GIFImageDefaultDrawOptions;
// Set when the screen has at most 8 bits per pixel; the window sets it from the screen.
extern bool GIFPaletteDisplay;

// A picture of the platform that can draw itself (the base of GifImage).
class Graphic : public GifObject {
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const = 0;
  virtual void Draw(Bitmap& target, Rect r) = 0;

  ProgressHandler OnProgress;
  std::function<void(const Graphic* sender)> OnChange;

  void Progress(const GifObject* sender, ProgressStage stage, int percent, bool redrawNow,
                const std::string& message);
  void Changed();
};

class GifImage : public Graphic {
 public:
  GifImage();
  ~GifImage() override;
  GifImage(const GifImage&) = delete;
  GifImage& operator=(const GifImage&) = delete;

  GifHeader& Header() { return header_; }
  const GifHeader& Header() const { return header_; }
  GifImageList& Images() { return images_; }
  const GifImageList& Images() const { return images_; }

  int Width() const override { return header_.LogicalScreenWidth; }
  int Height() const override { return header_.LogicalScreenHeight; }
  bool Empty() const override { return images_.Count() == 0; }

  // Clear, then Add(source).
  void Assign(const Bitmap& source);
  // The same for a writer that only encodes the picture: the image keeps no copy of it.
  void AssignToEncode(const Bitmap& source);
  // The same from a Device picture converted beforehand (indexPicture), whose buffer the image
  // borrows until ReturnData.
  void AssignToEncode(IndexedPicture& source);
  void ReturnData(IndexedPicture& source);
  // Another GIF image: a copy of its header, images and settings.
  void Assign(const GifImage& source);
  // Any other graphic: drawn into a temporary Device bitmap of its size, then Clear and Add.
  void Assign(Graphic& source);

  // Appends an image made from the bitmap, or the given image, and applies the logical-screen
  // rule; returns its index. A frame reaching beyond 65535 pixels is refused before it is added.
  int Add(const Bitmap& source);
  int Add(std::unique_ptr<GifSubImage> source);
  // A source of any other kind: "Object type not supported for operation".
  int Add(std::unique_ptr<GifObject> source);

  void Clear();
  GifVersion FileVersion() const;

  // The whole tree from the signature to the trailer, at the stream's position.
  void SaveToStream(Stream& stream);
  // Through a temporary file beside the target, renamed into place when all was written.
  void SaveToFile(const std::string& path);
  void LoadFromStream(Stream& stream);
  void LoadFromFile(const std::string& path);

  GifWarningHandler OnWarning;
  void Warning(const GifObject* sender, GifSeverity severity, const std::string& message);

  // --- drawing (gif_draw.cpp) and the rendering cache (gif_render_cache.cpp) -------------
  GifDrawOptions DrawOptions;
  void Draw(Bitmap& target, Rect r) override;
  // Stops a drawing in progress (the animation painter), discards the cached rendering.
  void StopDraw();
  void FreeBitmap();
  void FreePalette();
  // Called when a colour table of the image changes.
  void PaletteModified();

  // --- reading (gif_reader.cpp) ---------------------------------------------------------------
  // Counts what the load in progress keeps (pixels, text, data sub-blocks, and a fixed charge
  // per block object) and raises GIFException past the reader's limit, so that a small hostile
  // file cannot make the reader allocate without bound.
  void ChargeLoad(std::int64_t bytes);
  std::int64_t LoadKept = 0;

 protected:
  bool drawing_ = false;
  std::unique_ptr<Bitmap> bitmap_;               // cached rendering of the whole image
  std::unique_ptr<std::vector<Color>> palette_;  // cached palette

 private:
  int AddChecked(std::unique_ptr<GifSubImage> image);

  GifHeader header_;
  GifImageList images_;
};

}  // namespace tapestra::gif
