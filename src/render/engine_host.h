#pragma once
// What the ANSI engine needs of the window it plays into: the states of a few controls, the
// labels and buttons it updates, message boxes, a beep, forced repaints and the page-file writer.
// The Qt window implements it with its controls, tapestra-cli headlessly, the tests with a
// scripted fake. Every call happens on the thread that runs Engine::Convert.

#include <string>

#include "platform/bitmap.h"

namespace tapestra::render {

// The statistics and mode labels of the control panel that a playback writes.
enum class Label {
  Label8,   // mode: " Mode: PLAY " / " Mode: Ready "
  Label4,   // "CHR: N"
  Label3,   // "ESC: N" (also the label the slow-down refreshes)
  Label10,  // "     (P%)"
};

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // --- controls the playback reads -----------------------------------------------------------
  // CheckBox1 "Play+Save": read at each page end and at the end of the file.
  virtual bool playSave() const = 0;
  // CheckBox2 "Stop@newPage": read at each page overflow.
  virtual bool stopAtNewPage() const = 0;
  // The text of SpinEdit1 ("SlowDown"), read after every byte; the engine converts it
  // (text that is not a number counts as 0). Keep it cheap: it is called once per byte.
  virtual std::string slowDownText() const = 0;
  // The save dialog's file name as the Play command left it: the base of page-file names
  // (".GIF" already removed). Read whenever a page file is written.
  virtual std::string pageFileBase() const = 0;

  // --- labels and buttons ---------------------------------------------------------------------
  virtual void setLabelText(Label label, const std::string& text) = 0;
  // Repaint the label now.
  virtual void refreshLabel(Label label) = 0;
  // BitBtn3 "Save " and BitBtn4 "Print" together; the wind-up of every playback enables them.
  virtual void setSaveAndPrintEnabled(bool enabled) = 0;

  // --- modal boxes ----------------------------------------------------------------------------
  // A plain message box with an OK button ("Change Screen mode not possible",
  // "WARNING: Set Key not possible !!!", " Could not complete request."). Returns when the box
  // is closed. The host then runs its activation handler (FormActivate), which calls
  // Engine::activate(), before returning: the cell size may change in the middle of a playback.
  virtual void showMessage(const std::string& text) = 0;
  // The confirmation box "Continue" (question type, a single Yes button) shown at a page
  // overflow with "Stop@newPage" on, with its top-left corner at (window width - 120,
  // window height - 120) in screen coordinates; the host knows the window's size. The answer is
  // not used. As with showMessage, the host runs its activation handler before returning.
  virtual void showContinueBox(const std::string& text) = 0;
  virtual void beep() = 0;

  // --- repaints -------------------------------------------------------------------------------
  // The whole window (start of a playback).
  virtual void refreshWindow() = 0;
  // The page image: its picture, top offset or visibility changed (Engine::pagePicture(),
  // pageImageTop(), pageImageVisible()). Called after every escape sequence and at overflows;
  // a window should rate-limit the actual repaint.
  virtual void refreshPageImage() = 0;
  // The probe panel: the probe shows a new character or new attributes (Engine::probeImage()).
  // Called for every cell drawn and every colour parameter; rate-limit the actual repaint.
  virtual void refreshProbe() = 0;
  // The view (the paint box) changed: a page was flushed into it, it scrolled, or it was filled
  // black (Engine::view()). Rate-limit the actual repaint; reading Engine::view() costs a copy.
  virtual void refreshView() = 0;
  // Hide both scroll bars of the display area (first overflow of a playback).
  virtual void hideScrollBars() = 0;

  // --- slow-down ------------------------------------------------------------------------------
  // Called after every byte with the field's value v >= 0 (never for a negative value): the
  // window refreshes Label3 v + 1 times, or waits in some other way that grows with v. The
  // unit is the host's choice; the command-line host waits only when asked to.
  virtual void slowDown(int v) = 0;

  // --- page files -----------------------------------------------------------------------------
  // Writes one page as a GIF file at `path` (Play+Save), atomically. Throws on any failure; the
  // engine then only beeps and goes on.
  virtual void writePageFile(const Bitmap& page, const std::string& path) = 0;
};

}  // namespace tapestra::render
