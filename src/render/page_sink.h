#pragma once
// Where the pages of Play+Save go: the engine hands each finished page to its host's page sink,
// apart from the window-facing hooks of EngineHost. Every call happens on the thread that runs
// Engine::play. The default drops the pages.

#include <string>

#include "platform/bitmap.h"

namespace tapestra::render {

class PageCanvas;

class PageSink {
 public:
  virtual ~PageSink() = default;

  // Writes one page as a GIF file at `path`. Throws on any failure; the engine then only beeps
  // and goes on.
  virtual void writePageFile(const Bitmap&, const std::string&) {}
  // The engine hands its page over this way: `page` as it stands, which a sink may read
  // without writing its lazy cells (PageCanvas::composedRow). By default writePageFile of the
  // page's picture.
  virtual void writeCanvasPageFile(PageCanvas& page, const std::string& path);
  // Said just before the last page of a playback is handed over (at the end of the file), which
  // stays unchanged until settlePageFiles() has returned: a sink may write it without a copy.
  virtual void lastPageFileNext() {}
  // A sink may write page files in the background (it then reports failures itself): the
  // engine calls this before it shows anything more, a box, a failure or the statistics, so
  // that every page handed over is written and its failure told first, in page order.
  virtual void settlePageFiles() {}
};

}  // namespace tapestra::render
