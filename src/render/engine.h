#pragma once
// The ANSI rendering engine: the render state, the playback loop (play), the escape parser
// (handleEscape), the colour model (applyColour), the cell renderer with the glyph probe, the page
// picture and the scrolling view (scroll), and the render-state side of the window's
// commands (choosing a file, Play, Font, activation, Set, Reset).
//
// The engine reaches the window only through EngineHost. When the host calls happen:
//   play():  refreshWindow at the start; setLabel for the mode label at the start and the wind-up,
//               for the character, escape and percent labels at the end;
//               refreshProbe for every cell drawn and every colour parameter;
//               refreshPageImage after every escape sequence, at each overflow, each scroll
//               step and the end; refreshView after each flush and scroll step;
//               slowDown(v) after every byte; stopAtNewPage, showContinueBox, hideScrollBars
//               (first overflow), playSave, the page sink's writeCanvasPageFile and beep
//               (failed page file) at each overflow, its lastPageFileNext before the one at the
//               end; showMessage
//               for the h/l/p sequences; on failure beep + showMessage(" Could not complete
//               request."); the wind-up calls
//               setSaveAndPrintEnabled(true). The sink's settlePageFiles before every box,
//               before the failure's beep and before the statistics.
//   With a transport attached (setTransport): each pause sets the mode label (" Mode: PAUSE "),
//               CHR and ESC, a resume the mode label again; while a seek runs, slowDown, the
//               refresh calls, page files and boxes are held back (the activation after a box
//               still runs), and refreshProbe, refreshPageImage and refreshView follow once at
//               its end.
//   The command methods (chooseFile, fitViewToPageImage, setFont, activate, set, reset) call
//   no host method: the window repaints what it shows after calling them.
// After every box the host runs activate() (EngineHost::activate), from inside play too;
// the engine is built for that.
//
// The pictures the window paints are read through pagePicture(), view() and probeImage().
// They are computed lazily (the view in particular is kept as a ring of rows with deferred
// copies), so reading them may cost a copy of up to one picture: a window should read them only
// when it actually repaints, at most once per screen frame.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/geometry.h"
#include "platform/glyph_painter.h"
#include "platform/stream.h"
#include "render/engine_host.h"
#include "render/escape_parser.h"
#include "render/glyph_probe.h"
#include "render/page_size.h"
#include "render/transport.h"

namespace tapestra::render {

// A column beyond the last wraps at the next byte; a row beyond the last starts a new page at
// the next drawable byte.
constexpr int kLastColumn = kPageColumns - 1;
constexpr int kLastRow = kPageRows - 1;
// The erase command K blanks up to this column, one beyond the page.
constexpr int kEraseLastColumn = kPageColumns;

// The message texts of the engine, exactly as the window shows them.
inline constexpr const char* kModePlay = " Mode: PLAY ";
inline constexpr const char* kModeReady = " Mode: Ready ";
inline constexpr const char* kFailureMessage = " Could not complete request.";
inline constexpr const char* kContinueText = "Continue";
inline constexpr const char* kScreenModeMessage = "Change Screen mode not possible";
inline constexpr const char* kSetKeyMessage = "WARNING: Set Key not possible !!!";

// Base class of the engine's own errors (a file that cannot be read, the end of the file
// inside an escape sequence, the percentage of an empty file). Drawing errors arrive as
// BitmapError, reading errors as StreamError; play turns every one into its failure path.
class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The 8 normal and 8 bright colours; the default foreground is NormalColors[7].
extern const std::array<Color, 8> NormalColors;
extern const std::array<Color, 8> BrightColors;
constexpr Color DefaultForeground = rgb(160, 168, 160);

// The program-wide render state, with the names the window's code uses.
struct RenderState {
  std::string fileName;
  std::int32_t cursorColumn = 0;
  std::int32_t cursorRow = 0;
  std::int32_t cellWidth = 0;
  std::int32_t cellHeight = 0;
  // Byte and sequence counters are 64-bit so that files beyond 2 GiB count correctly.
  std::int64_t charCount = 0;
  std::int64_t escCount = 0;
  std::int32_t pageCount = 0;
  std::int32_t scrolledRow = 0;
  std::int32_t savedColumn = 0;
  std::int32_t savedRow = 0;
  bool bold = false;
  std::string pageNumberText;  // number part of the last page-file name
  // Parameter text of the last escape sequence, in the bounded form of EscapeParser.
  std::string paramText;
  // Slots 1..12 live at index 0..11.
  std::array<std::uint8_t, kSgrSlots> sgrParams{};
  int sgrCount = 0;
  bool hasForeground = false;
};

struct EngineOptions {
  // Draw every cell by painting the probe and copying it, and keep the view as a plain bitmap
  // updated at once by every copy: the straightforward algorithm, slow, used as the reference
  // the fast view is compared with.
  bool referenceView = false;
};

class PageCanvas;
class PageView;
class CellCache;
class ByteReader;
class ByteObserver;

class Engine {
 public:
  // The probe starts with the painter's size (the design size 4 x 6 for our tiny font); the cell
  // size and the page image size start as the first activation sets them.
  Engine(EngineHost& host, std::shared_ptr<const GlyphPainter> painter, EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- the playback ----------------------------------------------------------------------
  // Plays fileName (opened for reading only). Never throws: every error takes the failure
  // path (beep, " Could not complete request.", wind-up).
  void play();
  // The same from an open stream instead of the file (tests, fuzzing), from its position on.
  void play(Stream& input);
  // Both end the playback where the art ends when the file ends with a metadata record (see
  // sauce_record.h); with `all` set they play every byte, the record's as well.
  void setPlayAllBytes(bool all) { playAllBytes_ = all; }
  // Whoever must know when each byte is taken (the recorder times its frames by it); none by
  // default. It is told inside play, also from within escape sequences.
  void setByteObserver(ByteObserver* observer) { byteObserver_ = observer; }
  // Asks a running playback to end before its next byte, as if the file ended there: the last
  // page file, the statistics of the bytes played and the wind-up follow. Safe from a host call
  // inside play and from another thread; a request made outside a playback is dropped when
  // the next one starts.
  void requestStop() { stopRequested_.store(true, std::memory_order_relaxed); }
  // Whether a stop was asked for since the playback started (a pacing wait then ends early).
  bool stopRequested() const { return stopRequested_.load(std::memory_order_relaxed); }
  // The pause, step and seek commands of the playbacks to come (see transport.h); none by
  // default. Not while a playback runs. With one attached, a playback keeps a copy of the page
  // picture and the view it started with, for seeks backwards.
  void setTransport(Transport* transport) { transport_ = transport; }

  // --- the render-state side of the window's commands ------------------------------------------
  // File / GIFpv after the choice: fileName := path, cursor 0, probe background black, page
  // image top 0, page picture cleared black (created if it was discarded), view filled black.
  // Throws BitmapError when the page picture cannot be created.
  void chooseFile(const std::string& path);
  // Before a playback: make the view as wide and as high as the page image.
  void fitViewToPageImage();
  // The Font command's engine side: the probe takes the painter and its probeSize(),
  // caption "A"; discard the page picture; cell := W - 1 x H; top 0; page image size from the
  // cell; page picture cleared black; view sized like the page image and filled black. The
  // window then sets its up-downs and labels, places the probe panel, disables Save and Print.
  // Throws BitmapError when the page picture cannot be created (the page stays discarded).
  void setFont(std::shared_ptr<const GlyphPainter> painter);
  // The same, with the colour and style chosen in the font dialog given to the probe; they last
  // until the next playback gives it the bold style and the default grey.
  void setFont(std::shared_ptr<const GlyphPainter> painter, Color foreground, FontStyle style);
  // Activation (the window was activated): cell from the probe (W - 1 x H), page image size from
  // the cell. The page picture and the view are not touched.
  void activate();
  // Set: cell := width x height, discard the page picture, page image size from the cell, page
  // picture cleared black, view sized like the page image and filled black. Throws BitmapError
  // when the page picture cannot be created; the picture then stays discarded and the cell size
  // and page image size stay as set.
  void set(int width, int height);
  // Reset: cell from the probe; nothing else.
  void reset();
  // The Print command's round trip replaces the page picture by the bitmap read back.
  void replacePagePicture(Bitmap picture);
  // The slow-down, whenever it changes: v + 1 units are waited after every byte (outside escape
  // sequences); no value (the start value) or a negative one means no delay. The field's text
  // is read into it by session::parseSlowDown.
  void setSlowDown(std::optional<int> v) { slowDownValue_ = v && *v >= 0 ? *v : -1; }
  // The page-file base of Play+Save (".GIF" already removed); page N is written as the base,
  // the number text of N and ".gif".
  void setPageFileBase(std::string base) { pageFileBase_ = std::move(base); }
  const std::string& pageFileBase() const { return pageFileBase_; }
  // The probe shows `byte` in the current attributes (the Font command shows "A" while its
  // dialog is open).
  void setProbeCaption(std::uint8_t byte);

  // --- what the window reads -----------------------------------------------------------------
  const RenderState& state() const { return state_; }
  // Whether the last playback ended on the failure path.
  bool lastPlaybackFailed() const { return failed_; }
  const GlyphProbe& probe() const { return probe_; }
  // The probe's painted client area (W x H): the last character drawn in the current attributes.
  const Bitmap& probeImage();
  // The page picture; empty while it is discarded.
  const Bitmap& pagePicture();
  bool hasPagePicture() const;
  // The size of the page picture (no lazy cell written to tell it).
  Size pagePictureSize() const;
  // Size of the page image control (80 * cellWidth x 25 * cellHeight as last set).
  Size pageImageSize() const { return pageImageSize_; }
  int pageImageTop() const { return pageImageTop_; }
  bool pageImageVisible() const { return pageImageVisible_; }
  // The view's stored picture, exactly as the straightforward algorithm would have drawn it.
  const Bitmap& view();
  Size viewSize() const;

 private:
  // play from `input`, or from the file fileName when it is null.
  void runPlayback(Stream* input);
  void startPlayback();
  void playArt(Stream& in);
  void playBytes(Stream& input);
  void pageOverflow();
  void writePage();
  void endOfFile();
  void fail();
  void windUp();

  void handleEscape();
  void colourSequence(const EscapeSequence& seq);
  void applyColour(int p);
  void cursorPosition(const EscapeSequence& seq);
  void scroll();

  Size cellSize() const { return {state_.cellWidth, state_.cellHeight}; }
  void drawCell(std::int64_t col, std::int64_t row, std::uint8_t byte);
  void blitCell(std::int64_t col, std::int64_t row, std::uint8_t byte);
  void drawBlankCells(std::int64_t row, std::int64_t fromCol);
  void clearPage();
  void discardPage();
  void ensurePage();
  void newBlackPage();
  void cellFromProbe();
  void setPageImageSizeFromCell();
  void probeChanged();

  // The transport's side of the playback (engine_transport.cpp).
  // What a seek backwards plays again from: the state, the probe and the pictures the playback
  // started with.
  struct StartPoint {
    RenderState state;
    GlyphProbe probe;
    Size pageImageSize;
    int pageImageTop = 0;
    bool pageImageVisible = true;
    bool kept = false;           // the pictures below were copied
    std::optional<Bitmap> page;  // none: the page picture was discarded
    Bitmap view;
  };
  // Thrown out of the byte loop by a seek backwards: the playback starts again from its start.
  struct Restart {
    std::int64_t target;
  };
  enum class Run : std::uint8_t { Play, Paused, Step, LineEnd, NextPage, Seek };
  void startTransport();
  void finishTransport();
  // Before every byte taken (and before the end of the file): the commands, the targets
  // reached, the wait while paused. May throw Restart.
  void transportGate();
  void applyCommand(Transport::Kind kind, std::int64_t position);
  void enterPause();
  void endQuiet();
  void restoreStartPoint(std::int64_t target);
  // After a byte outside an escape sequence (or the sequence it started): whether it ended a
  // line, for Run::LineEnd: an LF, or a character drawn into the last column.
  void lineEndCheck(int byte) {
    if (run_ != Run::LineEnd) return;
    if (byte == kLf || (byte != kEsc && byte != kCr && state_.cursorColumn > kLastColumn))
      runReached_ = true;
  }
  // The host's repaint requests and boxes, held back during a seek (a box's activation runs).
  void tellProbe() {
    if (!quiet_) host_.refreshProbe();
  }
  void tellPageImage() {
    if (!quiet_) host_.refreshPageImage();
  }
  void tellView() {
    if (!quiet_) host_.refreshView();
  }
  void showMessage(const std::string& text) {
    if (quiet_) {
      host_.activate();
    } else {
      host_.showMessage(text);
    }
  }

  EngineHost& host_;
  RenderState state_;
  GlyphProbe probe_;
  Size pageImageSize_;
  int pageImageTop_ = 0;
  bool pageImageVisible_ = true;

  Bitmap probeImage_;
  bool probeImageStale_ = true;
  std::unique_ptr<PageCanvas> page_;
  std::unique_ptr<PageView> view_;
  std::unique_ptr<CellCache> cells_;
  ByteReader* reader_ = nullptr;  // the open input while play runs
  EscapeParser escape_;           // the sequence being read, kept to reuse its storage
  bool playing_ = false;
  bool failed_ = false;
  bool playAllBytes_ = false;
  ByteObserver* byteObserver_ = nullptr;
  std::atomic<bool> stopRequested_{false};
  Bitmap scratchProbe_;

  Transport* transport_ = nullptr;
  // Only the playback's thread touches these.
  Run run_ = Run::Play;
  std::int64_t runTarget_ = 0;  // bytes taken at which Step and Seek pause
  bool runReached_ = false;     // LineEnd and NextPage: the target was passed
  bool quiet_ = false;          // a seek runs: no waits, page files, boxes or repaints
  std::unique_ptr<StartPoint> startPoint_;

  // The slow-down in force; -1 for none.
  int slowDownValue_ = -1;
  std::string pageFileBase_;
};

}  // namespace tapestra::render
