/*
 * Chooses one failure text by falling through its sources; a last box that is empty or all spaces
 * is returned untrimmed.
 */
#include "session/messages.h"

namespace tapestra::session {

std::string playbackFailure(const std::string& openError, const std::vector<std::string>& boxes) {
  if (!openError.empty()) return openError;
  if (boxes.empty()) return "the playback failed";
  const std::string& s = boxes.back();
  const auto b = s.find_first_not_of(' ');
  const auto e = s.find_last_not_of(' ');
  return b == std::string::npos ? s : s.substr(b, e - b + 1);
}

}  // namespace tapestra::session
