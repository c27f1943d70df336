#pragma once
// The picture of the display area as the window shows it: the view, with the page image laid
// over it at its top offset while the page image is visible, clipped to the page image's size
// (80 x 25 cells). The recorder makes its frames of it, `play --display-bmp` writes it, and a
// window can compare what it shows with it.

#include "platform/bitmap.h"
#include "render/engine.h"

namespace tapestra::session {

// Into `out` (a Device bitmap, reallocated only when its size differs); colours carry no top
// byte, so two pictures compare pixel by pixel. Areas that neither the view nor the page image
// cover are black.
void displayPicture(render::Engine& engine, Bitmap& out);
Bitmap displayPicture(render::Engine& engine);

}  // namespace tapestra::session
