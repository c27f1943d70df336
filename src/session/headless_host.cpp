#include "session/headless_host.h"
#include "platform/terminal_text.h"

namespace tapestra::session {

void HeadlessHost::beep() {
  std::fputs("beep\n", sink_);
}

void HeadlessHost::messageBox(const std::string& text) {
  std::fprintf(sink_, "%s\n", text.c_str());
}

void HeadlessHost::continueBox(const std::string& text) {
  // Answered Yes at once, as a message box is answered OK.
  messageBox(text);
}

void HeadlessHost::pageFileNotWritten(const std::string& path, const std::string& why) {
  std::fprintf(sink_, "tapestra-cli: page file %s not written: %s\n", terminalSafe(path).c_str(),
               terminalSafe(why).c_str());
}

}  // namespace tapestra::session
