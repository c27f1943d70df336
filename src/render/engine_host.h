#pragma once
// What the ANSI engine needs of the window it plays into: the states of two check boxes, the
// labels and buttons it updates, message boxes, a beep, forced repaints and the slow-down wait;
// and, apart from these, the page sink that takes the pages of Play+Save. Every call does
// nothing by default, so that a host implements only what it shows: the Qt window most of it,
// a headless host its messages, a test fake what it checks. Every call happens on the thread
// that runs Engine::play.

#include <string>

#include "platform/bitmap.h"
#include "render/page_sink.h"

namespace tapestra::render {

class Engine;

// The statistics and mode labels of the control panel that a playback writes.
enum class Label {
  Mode,        // mode: " Mode: PLAY " / " Mode: Ready "
  Characters,  // "CHR: N"
  Escapes,     // "ESC: N"
  Percent,     // "     (P%)"
};

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // --- modal boxes ----------------------------------------------------------------------------
  // A plain message box with an OK button ("Change Screen mode not possible", " Could not
  // complete request.", "File not found.", ...). Returns when the box is closed, after the
  // window's activation has run: the cell size returns to the probe's, mid-playback too.
  void showMessage(const std::string& text) {
    pageSink().settlePageFiles();
    messageBox(text);
    activate();
  }
  // The confirmation box "Continue" (a single Yes button) shown at a page overflow with
  // "Stop@newPage" on; the answer is not used. The activation runs after it as after a message.
  void showContinueBox(const std::string& text) {
    pageSink().settlePageFiles();
    continueBox(text);
    activate();
  }
  // The window's activation, which follows every box and dialog of the program and the first
  // showing of the window: the engine's (the cell size from the probe), then the host's.
  void activate();
  // Asks the engine playing into this host to stop (Engine::requestStop), as Esc does: the
  // playback ends as at the end of the file. Nothing when no engine plays into it.
  void requestStop();

  // --- controls the playback reads -----------------------------------------------------------
  // "Play+Save": read at each page end and at the end of the file.
  virtual bool playSave() const { return false; }
  // "Stop@newPage": read at each page overflow.
  virtual bool stopAtNewPage() const { return false; }

  // --- labels and buttons ---------------------------------------------------------------------
  // Gives the label its text and repaints it now.
  virtual void setLabel(Label, const std::string&) {}
  // "Save " and "Print" together; the wind-up of every playback enables them.
  virtual void setSaveAndPrintEnabled(bool) {}
  virtual void beep() {}

  // --- repaints -------------------------------------------------------------------------------
  // The whole window (start of a playback).
  virtual void refreshWindow() {}
  // The page image: its picture, top offset or visibility changed (Engine::pagePicture(),
  // pageImageTop(), pageImageVisible()). Called after every escape sequence and at overflows;
  // a window should rate-limit the actual repaint.
  virtual void refreshPageImage() {}
  // The probe panel: the probe shows a new character or new attributes (Engine::probeImage()).
  // Called for every cell drawn and every colour parameter; rate-limit the actual repaint.
  virtual void refreshProbe() {}
  // The view (the paint box) changed: a page was flushed into it, it scrolled, or it was filled
  // black (Engine::view()). Rate-limit the actual repaint; reading Engine::view() costs a copy.
  virtual void refreshView() {}
  // Hide both scroll bars of the display area (first overflow of a playback).
  virtual void hideScrollBars() {}

  // --- slow-down ------------------------------------------------------------------------------
  // Called after every byte with the slow-down value v >= 0 (Engine::setSlowDown; never when there
  // is none): wait in a way that grows with v.
  virtual void slowDown(int) {}

  // --- page files -----------------------------------------------------------------------------
  // Where the pages of Play+Save go; by default a sink that drops them.
  virtual PageSink& pageSink();

 protected:
  // The boxes themselves; they return when the user closed them.
  virtual void messageBox(const std::string&) {}
  virtual void continueBox(const std::string&) {}
  // After every activation, once the engine's has run: a window shows the new cell size.
  virtual void activated() {}

 private:
  friend class Engine;
  Engine* engine_ = nullptr;  // the engine playing into this host, set by its constructor
};

}  // namespace tapestra::render
