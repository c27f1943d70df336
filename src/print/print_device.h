#pragma once
// What a print job needs of a printer: one document with one page, the printable area in
// device pixels, and drawing a picture scaled into a rectangle without smoothing.

#include "platform/bitmap.h"
#include "platform/geometry.h"

namespace tapestra::print {

class PrintDevice {
 public:
  virtual ~PrintDevice() = default;

  // Starts a document with one open page (no document name).
  virtual void beginDocument() = 0;
  // Width and height of the page's printable area in device pixels, for the paper and
  // orientation chosen now.
  virtual Size pageSize() const = 0;
  // Scales the whole picture to exactly `rect` (right and bottom exclusive), independently in X
  // and Y, by pixel replication; the origin is the top-left corner of the printable area.
  virtual void drawPicture(const Rect& rect, const Bitmap& picture) = 0;
  // Ejects the page and hands the job on. The job calls it exactly once after beginDocument
  // succeeded, also when a step in between failed.
  virtual void endDocument() = 0;
};

}  // namespace tapestra::print
