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

void charge(const TGIFItem& item, std::int64_t bytes) {
  if (TGIFImage* image = item.Image()) image->ChargeLoad(bytes);
}

// Sub-blocks as text lines: each sub-block one line, cut at its first zero byte. Ends at a 0
// length, or silently when the stream ends before a length byte.
void readTextSubBlocks(Stream& stream, const TGIFItem& owner, TGIFText& text) {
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
std::unique_ptr<TGIFExtension> create(TGIFSubImage* subImage) {
  return std::make_unique<T>(subImage);
}

// A class without a ClassForReading answers for itself; only the base application class looks
// further, at the identifier.
const TGIFExtensionClass kGraphicControlClass{&create<TGIFGraphicControlExtension>, nullptr};
const TGIFExtensionClass kTextClass{&create<TGIFTextExtension>, nullptr};
const TGIFExtensionClass kCommentClass{&create<TGIFCommentExtension>, nullptr};
const TGIFExtensionClass kNSLoopClass{&create<TGIFAppExtNSLoop>, nullptr};
const TGIFExtensionClass kUnknownAppClass{&create<TGIFUnknownAppExtension>, nullptr};
const TGIFExtensionClass* applicationClassFor(Stream& stream);
const TGIFExtensionClass kApplicationClass{&create<TGIFApplicationExtension>, &applicationClassFor};

// The class of an application block, chosen by its identifier; the stream is just after the
// label. Null when there is none: the stream ends first, or a 10-byte identifier is cut short.
// A first sub-block longer than 11 bytes keeps its data as an unknown application extension
// (its identifier is its first 11 bytes).
const TGIFExtensionClass* applicationClassFor(Stream& stream) {
  const int length = stream.readByte();
  if (length < 0) return nullptr;
  if (length == 10) {
    std::uint8_t bytes[10];
    if (stream.read(bytes, sizeof bytes) != sizeof bytes) return nullptr;
    return &kUnknownAppClass;
  }
  if (length == 11) {
    TGIFApplicationRec ident;
    if (stream.read(ident.data(), ident.size()) == ident.size()) {
      const TGIFExtensionClass* cls = AppExtensionList().FindExtension(ident);
      return cls ? cls : &kUnknownAppClass;
    }
    return &kApplicationClass;
  }
  if (length > 11) return &kUnknownAppClass;
  return &kApplicationClass;  // too short: its own reading refuses it
}

TGIFApplicationRec identOf(const char* text) {
  TGIFApplicationRec ident;
  std::memcpy(ident.data(), text, ident.size());
  return ident;
}

}  // namespace

// --- registries -----------------------------------------------------------------------------

void TExtensionList::Add(std::uint8_t label, const TGIFExtensionClass* cls) {
  entries_.emplace_back(label, cls);
}

const TGIFExtensionClass* TExtensionList::FindExtension(std::uint8_t label) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->first == label) return it->second;
  return nullptr;
}

void TAppExtensionList::Add(const TGIFApplicationRec& ident, const TGIFExtensionClass* cls) {
  entries_.emplace_back(ident, cls);
}

const TGIFExtensionClass* TAppExtensionList::FindExtension(const TGIFApplicationRec& ident) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->first == ident) return it->second;
  return nullptr;
}

TExtensionList& ExtensionList() {
  static TExtensionList* list = [] {
    auto* l = new TExtensionList;  // lives until the process ends, like the unit
    l->Add(kPlainTextLabel, &kTextClass);
    l->Add(kGraphicControlLabel, &kGraphicControlClass);
    l->Add(kCommentLabel, &kCommentClass);
    l->Add(kApplicationLabel, &kApplicationClass);
    return l;
  }();
  return *list;
}

TAppExtensionList& AppExtensionList() {
  static TAppExtensionList* list = [] {
    auto* l = new TAppExtensionList;
    l->Add(identOf("NETSCAPE2.0"), &kNSLoopClass);
    l->Add(identOf("ANIMEXTS1.0"), &kNSLoopClass);
    return l;
  }();
  return *list;
}

// --- the extensions of one image -------------------------------------------------------------

void TGIFExtensionList::LoadFromStream(Stream& stream) {
  TGIFImage* owner = Image();
  for (;;) {
    const int b = stream.readByte();
    if (b < 0) return;
    if (b == kImageSeparator || b == kTrailer) {
      stepBack(stream, 1);
      return;
    }
    if (b != kExtensionIntroducer) {
      Warning(TGIFSeverity::Warning, "Invalid extension introducer");
      stepBack(stream, 1);
      return;
    }
    const std::int64_t introducer = stream.position() - 1;
    const int label = stream.readByte();
    const TGIFExtensionClass* cls =
        label < 0 ? nullptr : ExtensionList().FindExtension(std::uint8_t(label));
    // A class may refine itself by what follows (the application identifier) until one
    // answers for itself.
    while (cls && cls->ClassForReading) {
      const TGIFExtensionClass* refined = cls->ClassForReading(stream);
      if (refined == cls) break;
      cls = refined;
    }
    if (!cls) throw GIFException("Unknown extension type");
    stream.seek(introducer);
    if (owner) owner->ChargeLoad(kBlockCharge);
    std::unique_ptr<TGIFExtension> extension = cls->Create(SubImage());
    extension->LoadFromStream(stream);
    Add(std::move(extension));
  }
}

// --- each kind --------------------------------------------------------------------------------

void TGIFExtension::LoadFromStream(Stream& stream) {
  std::uint8_t head[2];
  readFixed(stream, head, sizeof head);
}

void TGIFGraphicControlExtension::LoadFromStream(Stream& stream) {
  TGIFExtension::LoadFromStream(stream);
  std::uint8_t b[6];
  readFixed(stream, b, sizeof b);  // taken as it stands: no check of size or terminator
  BlockSize = b[0];
  PackedFields = b[1];
  DelayTime = le16(b + 2);
  TransparentColorIndex = b[4];
  Terminator = b[5];
  if ((PackedFields & 0x01) && SubImage()) SubImage()->SetTransparent(true);
}

void TGIFTextExtension::LoadFromStream(Stream& stream) {
  TGIFExtension::LoadFromStream(stream);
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

void TGIFCommentExtension::LoadFromStream(Stream& stream) {
  TGIFExtension::LoadFromStream(stream);
  Text.clear();
  readTextSubBlocks(stream, *this, Text);
}

void TGIFApplicationExtension::LoadFromStream(Stream& stream) {
  TGIFExtension::LoadFromStream(stream);
  const int length = stream.readByte();
  if (length < 0) throw GIFException("Premature end of data");
  if (length < 10) throw GIFException("Unsupported Application Extension block size");
  readFixed(stream, Ident.data(), Ident.size());
  // A 10-byte identifier takes the next byte too, which is then read again as data.
  const std::int64_t to = std::min(stream.position() + (length - 11), stream.size());
  stream.seek(to);
  LoadData(stream);
}

void TGIFApplicationExtension::LoadData(Stream& stream) {
  // No class knows the data: it is passed over.
  for (;;) {
    const int length = stream.readByte();
    if (length <= 0) return;
    stream.seek(std::min(stream.position() + length, stream.size()));
  }
}

void TGIFBlock::LoadFromStream(Stream& stream, std::uint8_t size) {
  Data.resize(size);
  readFixed(stream, Data.data(), size);
}

void TGIFUnknownAppExtension::LoadData(Stream& stream) {
  Blocks.clear();
  for (;;) {
    const int length = stream.readByte();
    if (length <= 0) return;
    charge(*this, kBlockCharge + length);
    TGIFBlock block;
    block.LoadFromStream(stream, std::uint8_t(length));
    Blocks.push_back(std::move(block));
  }
}

void TGIFAppExtNSLoop::LoadData(Stream& stream) {
  // 3, 1, the loop count, 0: nothing else is a looping block.
  if (stream.readByte() != 3 || stream.readByte() != 1) throw GIFException("Invalid GIF data");
  std::uint8_t count[2];
  readFixed(stream, count, sizeof count);
  LoopCount = le16(count);
  if (stream.readByte() != 0) throw GIFException("Invalid GIF data");
}

}  // namespace tapestra::gif
