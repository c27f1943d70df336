#include "app/picture_copy.h"

#include "platform/bmp.h"
#include "platform/stream.h"

namespace tapestra::app {

Bitmap printCopy(const Bitmap& picture) {
  // A bitmap file in memory instead of one in the current folder: nothing there is destroyed,
  // and a read-only folder does not matter.
  MemoryStream file;
  writeBmp(picture, file, 24);
  file.seek(0);
  return readBmp(file);
}

}  // namespace tapestra::app
