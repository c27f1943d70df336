#pragma once
// The picture the Print command hands to the print dialog: the page picture as a 24-bit
// device-independent bitmap, as writing it to a bitmap file and reading it back gives it.

#include "platform/bitmap.h"

namespace tapestra::app {

// Raises on failure (BitmapError, StreamError); the page picture is not touched.
Bitmap printCopy(const Bitmap& picture);

}  // namespace tapestra::app
