#pragma once
// The host the main window's session plays into: the control panel's check boxes and labels,
// the enabling of Save and Print, the boxes, the beep and the display area's repaints. A part
// of the window of its own, so that the window is not itself the session's host.

#include "session/session_host.h"

namespace tapestra::app {

class MainWindow;

class WindowHost : public session::Host {
 public:
  explicit WindowHost(MainWindow& window) : window_(window) {}

  bool playSave() const override;
  bool stopAtNewPage() const override;
  void setLabel(render::Label label, const std::string& text) override;
  void setSaveAndPrintEnabled(bool enabled) override;
  void beep() override;
  void refreshWindow() override;
  void refreshPageImage() override;
  void refreshProbe() override;
  void refreshView() override;
  void hideScrollBars() override;

 protected:
  void messageBox(const std::string& text) override;
  void continueBox(const std::string& text) override;
  bool questionBox(const std::string& text) override;
  void activated() override;
  void whileSlowingDown() override;

 private:
  MainWindow& window_;
};

}  // namespace tapestra::app
