#include "session/session_host.h"

#include <exception>

#include "gif/save_picture.h"

namespace tapestra::session {

void Host::slowDown(int v) {
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + slowDownUnit * (static_cast<long long>(v) + 1);
  do {
    whileSlowingDown();
  } while (clock::now() < until);
}

void Host::writePageFile(const Bitmap& page, const std::string& path) {
  try {
    gif::savePictureAsGif(page, path);
  } catch (const std::exception& e) {
    pageFileNotWritten(path, e.what());
    throw;
  }
}

}  // namespace tapestra::session
