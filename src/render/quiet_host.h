#pragma once
// A host that shows and asks nothing: no delay, no page files, every box closed at once with
// the window's activation run after it. For playing without a window where nothing is looked
// at (benchmarks, fuzzing).

#include <string>

#include "render/engine.h"
#include "render/engine_host.h"

namespace tapestra::render {

class QuietHost : public EngineHost {
 public:
  // The engine whose activation runs after each box; set it once the engine exists.
  Engine* engine = nullptr;
  // "Stop@newPage": whether overflows show the (at once closed) "Continue" box.
  bool stopAtEachPage = false;

  bool playSave() const override { return false; }
  bool stopAtNewPage() const override { return stopAtEachPage; }
  std::string slowDownText() const override { return "-1"; }
  std::string pageFileBase() const override { return {}; }
  void setLabelText(Label, const std::string&) override {}
  void refreshLabel(Label) override {}
  void setSaveAndPrintEnabled(bool) override {}
  void showMessage(const std::string&) override { activate(); }
  void showContinueBox(const std::string&) override { activate(); }
  void beep() override {}
  void refreshWindow() override {}
  void refreshPageImage() override {}
  void refreshProbe() override {}
  void refreshView() override {}
  void hideScrollBars() override {}
  void slowDown(int) override {}
  void writePageFile(const Bitmap&, const std::string&) override {}

 private:
  void activate() {
    if (engine) engine->activate();
  }
};

}  // namespace tapestra::render
