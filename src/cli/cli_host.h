#pragma once
// The headless stand-in for the window during `tapestra-cli play`: the controls are the
// command-line options, message boxes go to standard error (answered OK / Yes), and after each
// box the window's activation is run, so the cell size returns to the probe's as in the window.

#include <array>
#include <optional>
#include <string>

#include "render/engine.h"
#include "render/engine_host.h"

namespace tapestra::cli {

class CliHost : public render::EngineHost {
 public:
  struct Controls {
    bool playSave = false;
    bool stopAtNewPage = false;
    std::string slowDown = "-1";  // no delay
    std::string pageFileBase;
  };
  explicit CliHost(Controls controls) : controls_(std::move(controls)) {}
  // The engine whose activation runs after each box.
  void attach(render::Engine& engine) { engine_ = &engine; }

  // The text a statistics label was given during the playback, if any.
  const std::optional<std::string>& label(render::Label l) const { return labels_[std::size_t(l)]; }

  bool playSave() const override { return controls_.playSave; }
  bool stopAtNewPage() const override { return controls_.stopAtNewPage; }
  std::string slowDownText() const override { return controls_.slowDown; }
  std::string pageFileBase() const override { return controls_.pageFileBase; }
  void setLabelText(render::Label l, const std::string& text) override {
    labels_[std::size_t(l)] = text;
  }
  void refreshLabel(render::Label) override {}
  void setSaveAndPrintEnabled(bool) override {}
  void showMessage(const std::string& text) override;
  void showContinueBox(const std::string& text) override;
  void beep() override;
  void refreshWindow() override {}
  void refreshPageImage() override {}
  void refreshProbe() override {}
  void refreshView() override {}
  void hideScrollBars() override {}
  void slowDown(int v) override;
  void writePageFile(const Bitmap& page, const std::string& path) override;

 private:
  void activate();

  Controls controls_;
  render::Engine* engine_ = nullptr;
  std::array<std::optional<std::string>, 4> labels_;
};

}  // namespace tapestra::cli
