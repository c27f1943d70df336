// The extension blocks of the tree: their owners, the graphic control block an image keeps,
// application identifiers, and copies for another image (Clone). Writing them is in
// gif_writer.cpp, reading in gif_extension_reader.cpp.

#include <algorithm>
#include <cstring>

#include "gif/gif_image.h"

namespace tapestra::gif {

GifExtension::GifExtension(GifSubImage* subImage)
    : GifItem(subImage ? subImage->Image() : nullptr), subImage_(subImage) {}

// The image pointer follows the new owner, so warnings reach that owner's image; null detaches
// both. The owner's graphic control slot is not claimed here.
void GifExtension::SetSubImage(GifSubImage* subImage) {
  subImage_ = subImage;
  SetImage(subImage ? subImage->Image() : nullptr);
}

GifGraphicControlExtension::GifGraphicControlExtension(GifSubImage* subImage)
    : GifExtension(subImage) {
  ClaimSubImage();
}

GifGraphicControlExtension::~GifGraphicControlExtension() {
  // Only the extension that the image points at may clear that pointer; destroying another one
  // must not detach it.
  if (SubImage() && SubImage()->GraphicControlExtension() == this)
    SubImage()->SetGraphicControlExtension(nullptr);
}

// The first graphic control extension to claim an image keeps the slot; a later one leaves the
// pointer alone.
void GifGraphicControlExtension::ClaimSubImage() {
  if (SubImage() && !SubImage()->GraphicControlExtension())
    SubImage()->SetGraphicControlExtension(this);
}

std::unique_ptr<GifExtension> GifGraphicControlExtension::Clone(GifSubImage* owner) const {
  auto copy = CloneTo(*this, owner);
  // The copy takes the new owner's slot only if that is still free.
  copy->ClaimSubImage();
  return copy;
}

std::unique_ptr<GifExtension> GifTextExtension::Clone(GifSubImage* owner) const {
  return CloneTo(*this, owner);
}

std::unique_ptr<GifExtension> GifCommentExtension::Clone(GifSubImage* owner) const {
  return CloneTo(*this, owner);
}

std::unique_ptr<GifExtension> GifApplicationExtension::Clone(GifSubImage* owner) const {
  return CloneTo(*this, owner);
}

void GifApplicationExtension::SetIdent(const std::string& identifier,
                                       const std::string& authentication) {
  // The zero fill pads short parts and the limits cut long ones: a 5-letter identifier leaves
  // bytes 5 to 7 at 0, and the authentication code still starts at byte 8.
  Ident.fill(0);
  std::memcpy(Ident.data(), identifier.data(), std::min<std::size_t>(8, identifier.size()));
  std::memcpy(Ident.data() + 8, authentication.data(),
              std::min<std::size_t>(3, authentication.size()));
}

std::unique_ptr<GifExtension> GifUnknownAppExtension::Clone(GifSubImage* owner) const {
  return CloneTo(*this, owner);
}

GifAppExtNSLoop::GifAppExtNSLoop(GifSubImage* subImage) : GifApplicationExtension(subImage) {
  // 8 + 3 characters fill the record exactly and match the "NETSCAPE2.0" entry of the reader's
  // registry.
  SetIdent("NETSCAPE", "2.0");
}

std::unique_ptr<GifExtension> GifAppExtNSLoop::Clone(GifSubImage* owner) const {
  return CloneTo(*this, owner);
}

}  // namespace tapestra::gif
