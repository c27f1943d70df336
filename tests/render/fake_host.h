#pragma once
// A scripted window for engine tests: control states to set, every call logged in order and
// page files kept in memory. The activation after each box is the host base's, as in the window.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/glyph_painter.h"
#include "render/engine.h"
#include "render/engine_host.h"

namespace tapestra::render::testing {

// Paints a pattern that differs per byte and per column, following the label painting rules
// (background fill, nothing for 0, 9 and a lone "&", underline on the bottom row).
class PatternPainter : public GlyphPainter {
 public:
  explicit PatternPainter(Size size = {4, 6}) : size_(size) {}
  Size probeSize() const override { return size_; }
  void paint(Bitmap& probe, std::uint8_t byte, Color fg, Color bg, FontStyle style) const override {
    probe.fill(bg);
    if (byte == 0 || byte == 9 || byte == '&') return;
    for (int y = 0; y < probe.height(); ++y)
      for (int x = 0; x < probe.width(); ++x)
        if (byte != ' ' && (byte * 7 + x * 5 + y * 3) % 4 == 0) probe.setPixel(x, y, fg);
    if (style == FontStyle::Underline && probe.height() > 0)
      for (int x = 0; x < probe.width(); ++x) probe.setPixel(x, probe.height() - 1, fg);
  }
  std::string cacheKey() const override { return "pattern"; }

 private:
  Size size_;
};

class FakeHost : public EngineHost, public PageSink {
 public:
  bool playSaveOn = false;
  bool stopAtNewPageOn = false;
  bool failPageFiles = false;
  // Run at the repaint requests, as a window that repaints then would.
  std::function<void()> onRefreshView;
  std::function<void()> onRefreshPageImage;

  std::vector<std::string> log;  // "msg:TEXT", "continue", "beep", "page:PATH", "slow:V", ...
  std::map<Label, std::string> labels;
  std::vector<std::pair<std::string, Bitmap>> pages;
  bool saveAndPrintEnabled = false;
  int slowDownCalls = 0;
  int lastSlowDown = -100;

  int count(const std::string& entry) const {
    int n = 0;
    for (const auto& e : log) n += e == entry;
    return n;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& e : log)
      if (e.rfind("msg:", 0) == 0 || e == "continue" || e == "beep" || e.rfind("page:", 0) == 0)
        out.push_back(e);
    return out;
  }

  bool playSave() const override { return playSaveOn; }
  bool stopAtNewPage() const override { return stopAtNewPageOn; }
  void setLabel(Label l, const std::string& text) override { labels[l] = text; }
  void setSaveAndPrintEnabled(bool on) override { saveAndPrintEnabled = on; }
  void beep() override { log.push_back("beep"); }
  void refreshPageImage() override {
    if (onRefreshPageImage) onRefreshPageImage();
  }
  void refreshView() override {
    if (onRefreshView) onRefreshView();
  }
  void hideScrollBars() override { log.push_back("hideScrollBars"); }
  void slowDown(int v) override {
    ++slowDownCalls;
    lastSlowDown = v;
  }
  PageSink& pageSink() override { return *this; }
  void writePageFile(const Bitmap& page, const std::string& path) override {
    log.push_back("page:" + path);
    if (failPageFiles) throw std::runtime_error("disk full");
    pages.emplace_back(path, page);
  }

 protected:
  void messageBox(const std::string& text) override { log.push_back("msg:" + text); }
  void continueBox(const std::string& text) override {
    log.push_back(text == kContinueText ? "continue" : "continue?" + text);
  }
};

}  // namespace tapestra::render::testing
