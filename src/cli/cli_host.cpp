#include "cli/cli_host.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "gif/save_picture.h"

namespace tapestra::cli {

namespace {
// One unit of the slow-down, per byte: the window's unit, so that both play alike.
constexpr std::chrono::microseconds kSlowDownUnit{200};
}  // namespace

void CliHost::activate() {
  if (engine_) engine_->activate();
}

void CliHost::showMessage(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  activate();
}

void CliHost::showContinueBox(const std::string& text) {
  // Answered Yes at once, as a message box is answered OK.
  showMessage(text);
}

void CliHost::beep() {
  std::fputs("beep\n", stderr);
}

void CliHost::slowDown(int v) {
  // A busy wait, as the window's repaint loop: (v + 1) units per byte.
  const auto until =
      std::chrono::steady_clock::now() + kSlowDownUnit * (static_cast<long long>(v) + 1);
  while (std::chrono::steady_clock::now() < until) {
  }
}

void CliHost::writePageFile(const Bitmap& page, const std::string& path) {
  try {
    gif::savePictureAsGif(page, path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tapestra-cli: page file %s not written: %s\n", path.c_str(), e.what());
    throw;
  }
}

}  // namespace tapestra::cli
