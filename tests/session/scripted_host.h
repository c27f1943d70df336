#pragma once
// A session host for tests: every box and question logged in order, questions answered as
// scripted, activations counted, labels and the Save/Print state kept.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "session/session_host.h"

namespace tapestra::session::testing {

class ScriptedHost : public Host {
 public:
  bool playSaveOn = false;
  bool answerYes = true;
  std::vector<std::string> log;  // "msg:TEXT", "ask:TEXT", "beep", "page:PATH"
  std::map<render::Label, std::string> labels;
  bool saveAndPrintEnabled = true;
  int activations = 0;
  // Run at every repaint of the page image (after every escape sequence).
  std::function<void()> onRefreshPageImage;
  int slowDownWaits = 0;  // with a unit of 0, one call of whileSlowingDown per wait

  bool playSave() const override { return playSaveOn; }
  void setLabel(render::Label l, const std::string& text) override { labels[l] = text; }
  void setSaveAndPrintEnabled(bool on) override { saveAndPrintEnabled = on; }
  void beep() override { log.push_back("beep"); }
  void refreshPageImage() override {
    if (onRefreshPageImage) onRefreshPageImage();
  }

 protected:
  void messageBox(const std::string& text) override { log.push_back("msg:" + text); }
  bool questionBox(const std::string& text) override {
    log.push_back("ask:" + text);
    return answerYes;
  }
  void activated() override { ++activations; }
  void whileSlowingDown() override { ++slowDownWaits; }
};

// A fresh folder per test, removed afterwards. Its name holds the process, so tests run in
// parallel (one process each) never share one.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() /
              ("tapestra_session_" + std::to_string(::getpid()) + "_" + name)) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name, const std::string& content = "") const {
    const auto p = path_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  std::string path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace tapestra::session::testing
