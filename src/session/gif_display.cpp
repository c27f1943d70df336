/*
 * Sets process-wide drawing switches of the gif unit; clearing goDirectDraw leaves the other
 * default options as they were.
 */
#include "session/gif_display.h"

#include "gif/gif_image.h"

namespace tapestra::session {

void useScreenDepth(int bitsPerPixel) {
  gif::GIFPaletteDisplay = bitsPerPixel <= 8;
}

void prepareGifPreview() {
  gif::GIFImageDefaultDrawOptions &= ~gif::GifDrawOptions(gif::goDirectDraw);
}

}  // namespace tapestra::session
