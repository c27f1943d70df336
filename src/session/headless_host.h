#pragma once
// The host of a session without a window (tapestra-cli's play and print): the controls are
// options, every box's text goes to a sink (standard error) and is answered OK / Yes at once,
// a beep is the line "beep", and the statistics labels are kept for the caller to print.

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "session/session_host.h"

namespace tapestra::session {

class HeadlessHost : public Host {
 public:
  struct Controls {
    bool playSave = false;
    bool stopAtNewPage = false;
  };
  HeadlessHost() : HeadlessHost(Controls()) {}
  explicit HeadlessHost(Controls controls, std::FILE* sink = stderr)
      : controls_(controls), sink_(sink) {}

  // The text a statistics label was given during the playback, if any.
  const std::optional<std::string>& label(render::Label l) const { return labels_[std::size_t(l)]; }

  bool playSave() const override { return controls_.playSave; }
  bool stopAtNewPage() const override { return controls_.stopAtNewPage; }
  void setLabel(render::Label l, const std::string& text) override {
    labels_[std::size_t(l)] = text;
  }
  void beep() override;

 protected:
  void messageBox(const std::string& text) override;
  void continueBox(const std::string& text) override;
  void pageFileNotWritten(const std::string& path, const std::string& why) override;

 private:
  Controls controls_;
  std::FILE* sink_;
  std::array<std::optional<std::string>, 4> labels_;
};

// A headless host that keeps each box's text as a message of the file played, instead of
// printing it, and beeps silently: the batch's conversions and the gallery's thumbnails, whose
// callers report the messages with the file.
class CollectingHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;

  std::vector<std::string> messages;

  void beep() override {}

 protected:
  void messageBox(const std::string& text) override { messages.push_back(text); }
  void continueBox(const std::string& text) override { messages.push_back(text); }
};

}  // namespace tapestra::session
