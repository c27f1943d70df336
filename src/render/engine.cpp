/*
 * Turns a stream of bytes into cells on a page picture and a scrolling view, and reports progress
 * to the host. The playback takes one byte at a time, moves the cursor or paints a cell, then
 * scrolls if the cursor has gone down. Cell size, page image size, page and view follow from one
 * another, so the commands update them in that order. Errors raised inside a playback end in
 * fail(), while the commands let theirs through to the caller.
 */
#include "render/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "render/byte_reader.h"
#include "render/cell_cache.h"
#include "render/page_canvas.h"
#include "render/reference_view.h"
#include "render/sauce_record.h"
#include "render/scroll_view.h"
#include "render/wrap_add.h"

namespace tapestra::render {

namespace {

// Saturates instead of wrapping, because cell sizes come from the caller: 80 columns of 30,000,000
// pixels make 2,400,000,000, which becomes 2147483647.
int clampToInt(long long v) {
  return int(
      std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The probe's size for a painter (none: 0 x 0); a painter's negative sides count as 0.
Size probeSizeOf(const GlyphPainter* painter) {
  const Size s = painter ? painter->probeSize() : Size{};
  return {std::max(s.width, 0), std::max(s.height, 0)};
}

// Number part of a page-file name: 001 .. 099, 100 .. 999, then 1000 and up.
std::string pageNumberText(std::int32_t n) {
  // Sixteen characters hold any value: the lowest 32-bit number takes the last format and needs 13
  // characters plus the terminator.
  char text[16];
  std::snprintf(text, sizeof text, n > 99 ? "%d" : n > 9 ? "0%d" : "00%d", int(n));
  return text;
}

}  // namespace

// The view keeps a reference to the page canvas, so the canvas is created first and stays the same
// object; later commands change its contents only. The host's back pointer is set last, once the
// engine is ready for forwarded calls.
Engine::Engine(EngineHost& host, std::shared_ptr<const GlyphPainter> painter, EngineOptions options)
    : host_(host), page_(std::make_unique<PageCanvas>(!options.referenceView)) {
  if (options.referenceView) {
    view_ = std::make_unique<ReferenceView>(*page_);
  } else {
    view_ = std::make_unique<ScrollView>(*page_);
  }
  cells_ = std::make_unique<CellCache>(!options.referenceView);
  // Lazy cells of the page and the view refer to cached images.
  cells_->setBeforeClear([this] {
    // Clearing the cache lets its blocks be used again for other cells. Page and view must
    // therefore write out the cells they still hold by pointer, or those would show the wrong
    // pixels.
    page_->settle();
    view_->settleCells();
  });
  probe_.painter = std::move(painter);
  probe_.size = probeSizeOf(probe_.painter.get());
  cellFromProbe();
  setPageImageSizeFromCell();
  view_->resize(pageImageSize_);
  host_.engine_ = this;
}

// If a later engine has taken over the same host, its registration is left alone.
Engine::~Engine() {
  if (host_.engine_ == this) host_.engine_ = nullptr;
}

PageSink& EngineHost::pageSink() {
  // Holds nothing, so one serves every host and thread.
  static PageSink dropped;
  return dropped;
}

void EngineHost::requestStop() {
  if (engine_) engine_->requestStop();
}

// The engine takes its new cell size first, so activated() already sees the updated state. Without
// an engine only the hook runs.
void EngineHost::activate() {
  if (engine_) engine_->activate();
  activated();
}

// --- commands ------------------------------------------------------------------------------------

void Engine::cellFromProbe() {
  // The cell is one column narrower than the probe, so a 9 x 16 probe gives 8 x 16 cells and
  // drawing shrinks the image by that column. A probe 0 wide gives -1.
  state_.cellWidth = probe_.size.width - 1;
  state_.cellHeight = probe_.size.height;
}

void Engine::setPageImageSizeFromCell() {
  // A probe narrower than one pixel column gives a negative cell width: an empty page then.
  pageImageSize_ = {
      clampToInt(std::max(0LL, static_cast<long long>(kPageColumns) * state_.cellWidth)),
      clampToInt(std::max(0LL, static_cast<long long>(kPageRows) * state_.cellHeight))};
}

// Only marks the image; painting waits until probeImage() is called, so a playback does not paint
// it for each character.
void Engine::probeChanged() {
  probeImageStale_ = true;
}

void Engine::setProbeCaption(std::uint8_t byte) {
  probe_.caption = byte;
  probeChanged();
}

void Engine::chooseFile(const std::string& path) {
  state_.fileName = path;
  state_.cursorColumn = 0;
  state_.cursorRow = 0;
  probe_.background = kBlack;
  probeChanged();
  pageImageTop_ = 0;
  clearPage();
  view_->fillBlack();
}

void Engine::fitViewToPageImage() {
  view_->resize(pageImageSize_);
}

// The page is discarded before the sizes change, so that clearPage() creates it anew at the new
// size. The view is resized only after that, so if creating the page throws, the view keeps its
// former size and contents.
void Engine::setFont(std::shared_ptr<const GlyphPainter> painter) {
  probe_.painter = std::move(painter);
  probe_.size = probeSizeOf(probe_.painter.get());
  probe_.caption = 'A';
  probeChanged();
  discardPage();
  cellFromProbe();
  pageImageTop_ = 0;
  setPageImageSizeFromCell();
  clearPage();
  view_->resize(pageImageSize_);
  view_->fillBlack();
}

void Engine::setFont(std::shared_ptr<const GlyphPainter> painter, Color foreground,
                     FontStyle style) {
  probe_.foreground = colorOnly(foreground);
  probe_.style = style;
  setFont(std::move(painter));
}

void Engine::activate() {
  cellFromProbe();
  setPageImageSizeFromCell();
}

void Engine::set(int width, int height) {
  state_.cellWidth = width;
  state_.cellHeight = height;
  discardPage();
  setPageImageSizeFromCell();
  clearPage();
  view_->resize(pageImageSize_);
  view_->fillBlack();
}

void Engine::reset() {
  cellFromProbe();
}

void Engine::replacePagePicture(Bitmap picture) {
  page_->replace(std::move(picture));
}

// --- what the window reads -----------------------------------------------------------------------

const Bitmap& Engine::probeImage() {
  // A differing size forces a repaint even when nothing marked the image stale. With no painter or
  // an empty probe nothing is painted, yet the mark is cleared.
  if (probeImageStale_ || probeImage_.size() != probe_.size) {
    if (probeImage_.size() != probe_.size)
      probeImage_ = Bitmap(probe_.size.width, probe_.size.height);
    if (probe_.painter && !probeImage_.empty())
      probe_.painter->paint(probeImage_, probe_.caption, probe_.foreground, probe_.background,
                            probe_.style);
    probeImageStale_ = false;
  }
  return probeImage_;
}

const Bitmap& Engine::pagePicture() {
  return page_->picture();
}

bool Engine::hasPagePicture() const {
  return page_->exists();
}

Size Engine::pagePictureSize() const {
  return page_->size();
}

const Bitmap& Engine::view() {
  return view_->picture();
}

Size Engine::viewSize() const {
  return view_->size();
}

// --- the page picture ----------------------------------------------------------------------------

void Engine::ensurePage() {
  page_->ensure(pageImageSize_);
}

void Engine::discardPage() {
  page_->discard();
}

void Engine::newBlackPage() {
  // The flush may have left the view's former storage here; it is reused when it fits.
  page_->makeBlack(pageImageSize_, cellSize());
}

// The cleared area comes from the current cell size, not from the page image size; the two can
// differ after reset(), which changes the cell alone.
void Engine::clearPage() {
  ensurePage();
  const Size cell = cellSize();
  const long long right = static_cast<long long>(kPageColumns) * cell.width;
  const long long bottom = static_cast<long long>(kPageRows) * cell.height;
  page_->clear(Rect{0, 0, clampToInt(right), clampToInt(bottom)}, cell);
}

void Engine::drawCell(std::int64_t col, std::int64_t row, std::uint8_t byte) {
  probe_.caption = byte;
  probeChanged();
  tellProbe();
  blitCell(col, row, byte);
}

void Engine::blitCell(std::int64_t col, std::int64_t row, std::uint8_t byte) {
  ensurePage();
  const Size cell = cellSize();
  if (!page_->cellVisible(col, row, cell)) return;                // clipped away
  if (probe_.size.width <= 0 || probe_.size.height <= 0) return;  // nothing to copy
  // Cached images hold device colours, so they go only onto a device page. Other pages, and cells
  // the cache declines, such as those above 4096 pixels, are painted and scaled below.
  if (page_->isDevice()) {
    if (const Color* image = cells_->cell(probe_, byte, cell)) {
      page_->drawCell(col, row, cell, image);
      return;
    }
  }
  // Paint the probe and copy it with scaling, as the window system does.
  CellCache::paintProbe(probe_, byte, scratchProbe_);
  page_->paintCell(col, row, cell, scratchProbe_);
}

// The caption and the repaint request are set once for the whole run, so a blanked row costs the
// host one call, not one for each column.
void Engine::drawBlankCells(std::int64_t row, std::int64_t fromCol) {
  probe_.caption = ' ';
  probeChanged();
  tellProbe();
  // Columns left of the page are clipped away whatever the cell size; skip them.
  for (std::int64_t col = std::max<std::int64_t>(fromCol, 0); col <= kEraseLastColumn; ++col)
    blitCell(col, row, ' ');
}

// --- the playback --------------------------------------------------------------------------------

void Engine::startPlayback() {
  failed_ = false;
  stopRequested_.store(false, std::memory_order_relaxed);
  state_.pageCount = 0;
  state_.charCount = 0;
  state_.escCount = 0;
  state_.scrolledRow = 0;
  state_.cursorColumn = 0;
  state_.cursorRow = 0;
  state_.savedColumn = 0;
  state_.savedRow = 0;
  state_.pageNumberText.clear();
  state_.bold = false;
  probe_.style = FontStyle::Bold;
  probe_.foreground = DefaultForeground;
  probeChanged();
  pageImageTop_ = 0;
  host_.refreshWindow();
}

void Engine::play() {
  runPlayback(nullptr);
}

void Engine::play(Stream& input) {
  runPlayback(&input);
}

// Host calls made during a playback may lead back here; such a nested call returns at once and
// leaves the running playback alone.
void Engine::runPlayback(Stream* input) {
  if (playing_) return;
  playing_ = true;
  try {
    startPlayback();
    if (transport_) startTransport();
    const std::int64_t origin = input ? input->position() : 0;
    // Runs once unless a seek backwards throws Restart. A given stream then returns to the
    // position it had at the start, which need not be 0, while a file is simply opened again.
    for (bool again = false;; again = true) {
      try {
        if (input) {
          if (again) input->seek(origin);
          playArt(*input);
        } else {
          // Opened inside the playback: a file that cannot be read takes the failure path.
          FileStream file(state_.fileName, FileStream::Mode::Read);
          playArt(file);
        }
        break;
      } catch (const Restart& restart) {
        restoreStartPoint(restart.target);
      }
    }
  } catch (...) {
    fail();
  }
  if (transport_) finishTransport();
  playing_ = false;
}

// The metadata record after the art is no part of the picture: the playback ends, with
// everything the end of the file does, where the art ends.
void Engine::playArt(Stream& in) {
  // The length counts from the current position: a stream of 1000 bytes standing at 100 gives 900.
  const SauceInfo meta = playAllBytes_ ? SauceInfo{} : readSauce(in);
  if (!meta.record) {
    if (transport_) transport_->setLength(std::max<std::int64_t>(in.size() - in.position(), 0));
    return playBytes(in);
  }
  LimitedStream art(in, meta.artBytes);
  if (transport_) transport_->setLength(std::max<std::int64_t>(art.size(), 0));
  playBytes(art);
}

void Engine::playBytes(Stream& input) {
  host_.setLabel(Label::Mode, kModePlay);
  ByteReader reader(input, 64 * 1024, byteObserver_);
  reader_ = &reader;
  // The reader is a local object, so the pointer to it must be reset on every way out, including a
  // Restart or an error thrown from inside an escape sequence.
  struct Done {
    ByteReader*& r;
    ~Done() { r = nullptr; }
  } done{reader_};
  RenderState& s = state_;
  for (;;) {
    if (stopRequested_.load(std::memory_order_relaxed)) break;
    if (transport_) {
      transportGate();
      // The gate may wait while paused, so a stop requested meanwhile is noticed here before
      // another byte is taken.
      if (stopRequested_.load(std::memory_order_relaxed)) break;
    }
    const int b = reader.next();
    if (b < 0) break;
    ++s.charCount;
    // Done before the byte is looked at, whatever it is: after a character in column 79 the cursor
    // stands at 80, and the next byte finds it in column 0 of the next row.
    if (s.cursorColumn > kLastColumn) {
      s.cursorColumn = 0;
      s.cursorRow = wrapAdd(s.cursorRow, 1);
    }
    switch (b) {
      case kEsc:
        handleEscape();
        break;
      case kCr:
        s.cursorRow = wrapAdd(s.cursorRow, 1);
        break;
      case kLf:
        s.cursorColumn = 0;
        break;
      default:
        if (s.cursorRow > kLastRow) pageOverflow();
        drawCell(s.cursorColumn, s.cursorRow, std::uint8_t(b));
        s.cursorColumn = wrapAdd(s.cursorColumn, 1);
        break;
    }
    if (transport_) lineEndCheck(b);
    if (slowDownValue_ >= 0 && !quiet_) host_.slowDown(slowDownValue_);
    // Before the first overflow the page is shown without scrolling. Afterwards only a cursor
    // below the last scrolled row counts, so moving up scrolls nothing.
    if (s.pageCount > 0 && s.cursorRow > s.scrolledRow) scroll();
  }
  // A stop during a seek ends it: what follows is shown and written as usual.
  endQuiet();
  endOfFile();
  windUp();
}

// The page file must be written before the flush and newBlackPage(), which take the finished
// picture away. Resetting both rows to 0 keeps the playback loop from scrolling until the cursor
// moves down again.
void Engine::pageOverflow() {
  RenderState& s = state_;
  s.pageCount = wrapAdd(s.pageCount, 1);
  if (host_.stopAtNewPage()) {
    if (quiet_) {
      host_.activate();
    } else {
      host_.showContinueBox(kContinueText);
    }
  }
  if (s.pageCount == 1) host_.hideScrollBars();
  // A seek writes no page files for the pages it passes.
  if (host_.playSave() && !quiet_) writePage();
  if (run_ == Run::NextPage) runReached_ = true;
  // The new page starts just below the view and rises with each scroll: with 16-pixel cells the
  // top goes from 400 to 384, then 368.
  pageImageTop_ = clampToInt(static_cast<long long>(kPageRows) * s.cellHeight);
  pageImageVisible_ = false;
  tellPageImage();
  view_->flush(pageImageSize_);
  tellView();
  newBlackPage();
  s.cursorRow = 0;
  s.scrolledRow = 0;
  pageImageVisible_ = false;
}

void Engine::writePage() {
  state_.pageNumberText = pageNumberText(state_.pageCount);
  const std::string path = pageFileBase_ + state_.pageNumberText + ".gif";
  try {
    host_.pageSink().writeCanvasPageFile(*page_, path);
  } catch (...) {
    // A page that cannot be written costs a beep only; the playback goes on, and the page keeps
    // its number.
    host_.beep();
  }
}

// One call moves by a single cell height however far the cursor went. A jump from row 2 to row 5
// scrolls once and marks row 5 as scrolled.
void Engine::scroll() {
  const int t = pageImageTop_;
  const int h = state_.cellHeight;
  view_->scroll(t, h, pageImageSize_.height);
  // Far above the view nothing shows any more; stop before the offset could wrap around.
  pageImageTop_ = clampToInt(
      std::max<long long>(static_cast<long long>(t) - h, std::numeric_limits<int>::min() / 2));
  tellPageImage();
  tellView();
  state_.scrolledRow = state_.cursorRow;
}

void Engine::endOfFile() {
  RenderState& s = state_;
  if (host_.playSave()) {
    s.pageCount = wrapAdd(s.pageCount, 1);
    host_.pageSink().lastPageFileNext();
    writePage();
  }
  host_.pageSink().settlePageFiles();
  host_.refreshPageImage();
  host_.setLabel(Label::Characters, "CHR: " + std::to_string(s.charCount));
  host_.setLabel(Label::Escapes, "ESC: " + std::to_string(s.escCount));
  // Avoids a division by zero. The page file and both counts are already out by now, and the throw
  // leads to fail(), which does the wind-up in place of playBytes().
  if (s.charCount == 0) throw RenderError("No percentage of an empty file");
  // Halves go to the even number in the default rounding mode: 1 escape in 8 characters is 12.5
  // and shows as 12%.
  const double p = std::nearbyint(double(s.escCount) / double(s.charCount) * 100.0);
  host_.setLabel(Label::Percent, "     (" + std::to_string(static_cast<long long>(p)) + "%)");
}

void Engine::fail() {
  // Set before any host call, so the failure stays recorded even if the host throws while it is
  // being reported.
  failed_ = true;
  try {
    host_.pageSink().settlePageFiles();
    host_.beep();
    host_.showMessage(kFailureMessage);
    windUp();
  } catch (...) {
    // The host failed while reporting a failure; nothing more can be shown.
  }
}

void Engine::windUp() {
  host_.setLabel(Label::Mode, kModeReady);
  pageImageVisible_ = true;
  host_.refreshPageImage();
  host_.setSaveAndPrintEnabled(true);
}

}  // namespace tapestra::render
