// The extension blocks of the tree: their owners, the graphic control block an image keeps,
// application identifiers, and copies for another image (Clone). Writing them is in
// gif_writer.cpp, reading in gif_extension_reader.cpp.

#include <algorithm>
#include <cstring>

#include "gif/gif_image.h"

namespace tapestra::gif {

// The owning image comes from the sub-image, so a block built without a sub-image has neither and
// its warnings go nowhere.
TGIFExtension::TGIFExtension(TGIFSubImage* subImage)
    : TGIFItem(subImage ? subImage->Image() : nullptr), subImage_(subImage) {}

void TGIFExtension::SetSubImage(TGIFSubImage* subImage) {
  subImage_ = subImage;
  SetImage(subImage ? subImage->Image() : nullptr);
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* subImage)
    : TGIFExtension(subImage) {
  ClaimSubImage();
}

// The image holds this block by plain pointer, so the pointer is cleared here before it can
// dangle. A second graphic control block in the same image does not move up to take the place.
TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  if (SubImage() && SubImage()->GraphicControlExtension() == this)
    SubImage()->SetGraphicControlExtension(nullptr);
}

// The first block to claim an image wins; later ones stay in the extension list without becoming
// its graphic control block.
void TGIFGraphicControlExtension::ClaimSubImage() {
  if (SubImage() && !SubImage()->GraphicControlExtension())
    SubImage()->SetGraphicControlExtension(this);
}

std::unique_ptr<TGIFExtension> TGIFGraphicControlExtension::Clone(TGIFSubImage* owner) const {
  auto copy = CloneTo(*this, owner);
  // The copy constructor claims nothing, and until CloneTo rebinds the copy it still points at the
  // source's image. The claim therefore has to follow CloneTo.
  copy->ClaimSubImage();
  return copy;
}

std::unique_ptr<TGIFExtension> TGIFTextExtension::Clone(TGIFSubImage* owner) const {
  return CloneTo(*this, owner);
}

std::unique_ptr<TGIFExtension> TGIFCommentExtension::Clone(TGIFSubImage* owner) const {
  return CloneTo(*this, owner);
}

std::unique_ptr<TGIFExtension> TGIFApplicationExtension::Clone(TGIFSubImage* owner) const {
  return CloneTo(*this, owner);
}

void TGIFApplicationExtension::SetIdent(const std::string& identifier,
                                        const std::string& authentication) {
  // Zeroing first pads short parts, and longer ones are cut at 8 and 3 bytes. "NETSCAPE" and "2.0"
  // fill all 11 bytes.
  Ident.fill(0);
  std::memcpy(Ident.data(), identifier.data(), std::min<std::size_t>(8, identifier.size()));
  std::memcpy(Ident.data() + 8, authentication.data(),
              std::min<std::size_t>(3, authentication.size()));
}

std::unique_ptr<TGIFExtension> TGIFUnknownAppExtension::Clone(TGIFSubImage* owner) const {
  return CloneTo(*this, owner);
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* subImage) : TGIFApplicationExtension(subImage) {
  SetIdent("NETSCAPE", "2.0");
}

std::unique_ptr<TGIFExtension> TGIFAppExtNSLoop::Clone(TGIFSubImage* owner) const {
  return CloneTo(*this, owner);
}

}  // namespace tapestra::gif
