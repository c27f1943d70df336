/*
 * By default the page's lazy cells are written out before the sink gets it.
 */
#include "render/page_sink.h"

#include "render/page_canvas.h"

namespace tapestra::render {

void PageSink::writeCanvasPageFile(PageCanvas& page, const std::string& path) {
  writePageFile(page.picture(), path);
}

}  // namespace tapestra::render
