// Reading extension blocks: the two registries that choose a class per label and per
// application identifier, and each kind's own reading.

#include <algorithm>
#include <cstring>
#include <memory>

#include "gif/gif_extension_registry.h"
#include "gif/gif_image.h"
#include "gif/gif_limits.h"
#include "gif/gif_read_util.h"
#include "platform/byte_order.h"

namespace tapestra::gif {

namespace {

void charge(const GifItem& item, std::int64_t bytes) {
  if (GifImage* image = item.Image()) image->ChargeLoad(bytes);
}

// Sub-blocks as text lines: each sub-block one line, cut at its first zero byte. Ends at a 0
// length, or silently when the stream ends before a length byte.
void readTextSubBlocks(Stream& stream, const GifItem& owner, GifText& text) {
  for (;;) {
    const int length = stream.readByte();
    if (length <= 0) return;
    char bytes[255];
    readFixed(stream, bytes, std::size_t(length));
    charge(owner, kBlockCharge / 16 + length);
    const std::size_t cut = std::size_t(std::find(bytes, bytes + length, '\0') - bytes);
    text.emplace_back(bytes, cut);
  }
}

template <class T>
std::unique_ptr<GifExtension> create(GifSubImage* subImage) {
  return std::make_unique<T>(subImage);
}

// A class without a ClassForReading answers for itself; only the base application class looks
// further, at the identifier.
const GifExtensionClass kGraphicControlClass{&create<GifGraphicControlExtension>, nullptr};
const GifExtensionClass kTextClass{&create<GifTextExtension>, nullptr};
const GifExtensionClass kCommentClass{&create<GifCommentExtension>, nullptr};
const GifExtensionClass kNSLoopClass{&create<GifAppExtNSLoop>, nullptr};
const GifExtensionClass kUnknownAppClass{&create<GifUnknownAppExtension>, nullptr};
const GifExtensionClass* applicationClassFor(Stream& stream);
const GifExtensionClass kApplicationClass{&create<GifApplicationExtension>, &applicationClassFor};

// The class of an application block, chosen by its identifier; the stream is just after the
// label. Null when there is none: the stream ends first, or a 10-byte identifier is cut short.
// A first sub-block longer than 11 bytes keeps its data as an unknown application extension
// (its identifier is its first 11 bytes).
const GifExtensionClass* applicationClassFor(Stream& stream) {
  const int length = stream.readByte();
  if (length < 0) return nullptr;
  if (length == 10) {
    std::uint8_t bytes[10];
    if (stream.read(bytes, sizeof bytes) != sizeof bytes) return nullptr;
    return &kUnknownAppClass;
  }
  if (length == 11) {
    GifApplicationRec ident;
    if (stream.read(ident.data(), ident.size()) == ident.size()) {
      const GifExtensionClass* cls = AppExtensionList().FindExtension(ident);
      return cls ? cls : &kUnknownAppClass;
    }
    return &kApplicationClass;
  }
  if (length > 11) return &kUnknownAppClass;
  return &kApplicationClass;  // too short: its own reading refuses it
}

GifApplicationRec identOf(const char* text) {
  GifApplicationRec ident;
  std::memcpy(ident.data(), text, ident.size());
  return ident;
}

}  // namespace

// --- registries -----------------------------------------------------------------------------

void ExtensionRegistry::Add(std::uint8_t label, const GifExtensionClass* cls) {
  entries_.emplace_back(label, cls);
}

const GifExtensionClass* ExtensionRegistry::FindExtension(std::uint8_t label) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->first == label) return it->second;
  return nullptr;
}

void AppExtensionRegistry::Add(const GifApplicationRec& ident, const GifExtensionClass* cls) {
  entries_.emplace_back(ident, cls);
}

const GifExtensionClass* AppExtensionRegistry::FindExtension(const GifApplicationRec& ident) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->first == ident) return it->second;
  return nullptr;
}

ExtensionRegistry& ExtensionList() {
  static ExtensionRegistry* list = [] {
    auto* l = new ExtensionRegistry;  // lives until the process ends, like the unit
    l->Add(kPlainTextLabel, &kTextClass);
    l->Add(kGraphicControlLabel, &kGraphicControlClass);
    l->Add(kCommentLabel, &kCommentClass);
    l->Add(kApplicationLabel, &kApplicationClass);
    return l;
  }();
  return *list;
}

AppExtensionRegistry& AppExtensionList() {
  static AppExtensionRegistry* list = [] {
    auto* l = new AppExtensionRegistry;
    l->Add(identOf("NETSCAPE2.0"), &kNSLoopClass);
    l->Add(identOf("ANIMEXTS1.0"), &kNSLoopClass);
    return l;
  }();
  return *list;
}

// --- the extensions of one image -------------------------------------------------------------

void GifExtensionList::LoadFromStream(Stream& stream) {
  GifImage* owner = Image();
  for (;;) {
    const int b = stream.readByte();
    if (b < 0) return;
    if (b == kImageSeparator || b == kTrailer) {
      stepBack(stream, 1);
      return;
    }
    if (b != kExtensionIntroducer) {
      Warning(GifSeverity::Warning, "Invalid extension introducer");
      stepBack(stream, 1);
      return;
    }
    const std::int64_t introducer = stream.position() - 1;
    const int label = stream.readByte();
    const GifExtensionClass* cls =
        label < 0 ? nullptr : ExtensionList().FindExtension(std::uint8_t(label));
    // A class may refine itself by what follows (the application identifier) until one
    // answers for itself.
    while (cls && cls->ClassForReading) {
      const GifExtensionClass* refined = cls->ClassForReading(stream);
      if (refined == cls) break;
      cls = refined;
    }
    if (!cls) throw GIFException("Unknown extension type");
    stream.seek(introducer);
    if (owner) owner->ChargeLoad(kBlockCharge);
    std::unique_ptr<GifExtension> extension = cls->Create(SubImage());
    extension->LoadFromStream(stream);
    Add(std::move(extension));
  }
}

// --- each kind --------------------------------------------------------------------------------

void GifExtension::LoadFromStream(Stream& stream) {
  std::uint8_t head[2];
  readFixed(stream, head, sizeof head);
}

void GifGraphicControlExtension::LoadFromStream(Stream& stream) {
  GifExtension::LoadFromStream(stream);
  std::uint8_t b[6];
  readFixed(stream, b, sizeof b);  // taken as it stands: no check of size or terminator
  BlockSize = b[0];
  PackedFields = b[1];
  DelayTime = le16(b + 2);
  TransparentColorIndex = b[4];
  Terminator = b[5];
  if ((PackedFields & 0x01) && SubImage()) SubImage()->SetTransparent(true);
}

void GifTextExtension::LoadFromStream(Stream& stream) {
  GifExtension::LoadFromStream(stream);
  std::uint8_t b[13];
  readFixed(stream, b, sizeof b);
  BlockSize = b[0];
  Left = le16(b + 1);
  Top = le16(b + 3);
  Width = le16(b + 5);
  Height = le16(b + 7);
  CellWidth = b[9];
  CellHeight = b[10];
  TextFGColorIndex = b[11];
  TextBGColorIndex = b[12];
  Text.clear();
  readTextSubBlocks(stream, *this, Text);
}

void GifCommentExtension::LoadFromStream(Stream& stream) {
  GifExtension::LoadFromStream(stream);
  Text.clear();
  readTextSubBlocks(stream, *this, Text);
}

void GifApplicationExtension::LoadFromStream(Stream& stream) {
  GifExtension::LoadFromStream(stream);
  const int length = stream.readByte();
  if (length < 0) throw GIFException("Premature end of data");
  if (length < 10) throw GIFException("Unsupported Application Extension block size");
  readFixed(stream, Ident.data(), Ident.size());
  // A 10-byte identifier takes the next byte too, which is then read again as data.
  const std::int64_t to = std::min(stream.position() + (length - 11), stream.size());
  stream.seek(to);
  LoadData(stream);
}

void GifApplicationExtension::LoadData(Stream& stream) {
  // No class knows the data: it is passed over.
  for (;;) {
    const int length = stream.readByte();
    if (length <= 0) return;
    stream.seek(std::min(stream.position() + length, stream.size()));
  }
}

void GifBlock::LoadFromStream(Stream& stream, std::uint8_t size) {
  Data.resize(size);
  readFixed(stream, Data.data(), size);
}

void GifUnknownAppExtension::LoadData(Stream& stream) {
  Blocks.clear();
  for (;;) {
    const int length = stream.readByte();
    if (length <= 0) return;
    charge(*this, kBlockCharge + length);
    GifBlock block;
    block.LoadFromStream(stream, std::uint8_t(length));
    Blocks.push_back(std::move(block));
  }
}

void GifAppExtNSLoop::LoadData(Stream& stream) {
  // 3, 1, the loop count, 0: nothing else is a looping block.
  if (stream.readByte() != 3 || stream.readByte() != 1) throw GIFException("Invalid GIF data");
  std::uint8_t count[2];
  readFixed(stream, count, sizeof count);
  LoopCount = le16(count);
  if (stream.readByte() != 0) throw GIFException("Invalid GIF data");
}

}  // namespace tapestra::gif
