/*
 * Passes the session's calls on to the main window's controls, dialogs and display area, and
 * answers its questions from the check boxes. It holds only a reference to the window, which must
 * outlive it. The window's recording state is asked on each call, so a change takes effect at the
 * next one.
 */
#include "app/window_host.h"

#include <QCheckBox>
#include <QLabel>
#include <algorithm>

#include "app/control_panel.h"
#include "app/display_area.h"
#include "app/main_window.h"

namespace tapestra::app {

// A recording plays as tapestra-cli record does: no page files, no question at a new page.
bool WindowHost::playSave() const {
  return window_.controlPanel->playSaveBox->isChecked() && !window_.recording();
}

bool WindowHost::stopAtNewPage() const {
  return window_.controlPanel->stopAtNewPageBox->isChecked() && !window_.recording();
}

void WindowHost::setLabel(render::Label which, const std::string& text) {
  QLabel* l = window_.controlPanel->label(which);
  // While recording, only the play mode text is swapped for kModeRecord; other texts pass
  // unchanged.
  l->setText(window_.recording() && text == render::kModePlay ? QString(kModeRecord)
                                                              : QString::fromStdString(text));
  // The label only ever grows: at 80 pixels wide it stays 80 for a text needing 60 and becomes 95
  // for one needing 95.
  l->resize(std::max(l->sizeHint().width(), l->width()), l->height());
  // repaint draws at once, where update would wait for the event loop.
  l->repaint();
}

void WindowHost::setSaveAndPrintEnabled(bool enabled) {
  window_.setPictureDrawn(enabled);
}

void WindowHost::messageBox(const std::string& text) {
  window_.dialogs().message(QString::fromStdString(text));
}

void WindowHost::continueBox(const std::string& text) {
  const QRect frame = window_.frameGeometry();
  // The corner follows from the frame's size alone: a frame of 800 by 600 puts the box at (680,
  // 480). The answer is ignored, as the box offers no choice.
  window_.dialogs().confirm(QString::fromStdString(text), false,
                            QPoint(frame.width() - 120, frame.height() - 120));
}

bool WindowHost::questionBox(const std::string& text) {
  // Only an explicit No refuses; Answer::Closed counts as agreement.
  return window_.dialogs().confirm(QString::fromStdString(text), true) != Answer::No;
}

void WindowHost::activated() {
  window_.showCellSize();
  window_.displayArea->placeProbePanel();
  window_.syncDisplay();
}

void WindowHost::beep() {
  window_.dialogs().beep();
}

void WindowHost::refreshWindow() {
  // Changes are reported before the display is synchronised, and the closing repaint draws the
  // whole window before returning.
  window_.displayArea->allChanged();
  window_.syncDisplay();
  window_.repaint();
}

void WindowHost::refreshPageImage() {
  // As in the two refreshes below, the change is reported first, so that the repaint check that
  // follows already knows of it.
  window_.displayArea->pageChanged();
  window_.displayArea->repaintIfDue();
}

void WindowHost::refreshProbe() {
  window_.displayArea->probeChanged();
  window_.displayArea->repaintIfDue();
}

void WindowHost::refreshView() {
  window_.displayArea->viewChanged();
  window_.displayArea->repaintIfDue();
}

void WindowHost::hideScrollBars() {
  window_.setScrollBarsShown(false);
}

void WindowHost::whileSlowingDown() {
  // The art builds up visibly at any speed.
  window_.displayArea->repaintIfDue();
}

}  // namespace tapestra::app
