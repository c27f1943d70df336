#pragma once
// Writing a picture as a one-image GIF file, as the Save command and the page files do.

#include <string>

#include "platform/bitmap.h"

namespace tapestra::gif {

// Converts the picture (exact colours for Device pictures, at most 256) and writes it to `path`
// through a temporary file, so a failure leaves an existing file of that name untouched.
// Raises GIFException (too many colours, a side above 65535 pixels) or StreamError.
void savePictureAsGif(const Bitmap& picture, const std::string& path);

}  // namespace tapestra::gif
