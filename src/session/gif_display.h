#pragma once
// The GIF unit's process-wide drawing settings. Only the front ends set them, once, through
// these calls; a session never touches them, so that many sessions can run in one process.

namespace tapestra::session {

// Previews dither to the colour cube only on a screen of at most 256 colours.
void useScreenDepth(int bitsPerPixel);
// GIFpv: every GIF image made from now on draws without the direct-drawing option. It stays
// off for the rest of the run.
void prepareGifPreview();

}  // namespace tapestra::session
