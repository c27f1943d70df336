#include "session/session_host.h"

namespace tapestra::session {

// The engine's beep for a failed page comes from here, since the failure is known later.
Host::Host()
    : pageFiles_([this](const std::string& path, const std::string& why) {
        pageFileNotWritten(path, why);
        beep();
      }) {}

void Host::slowDown(int v) {
  using clock = std::chrono::steady_clock;
  // With the default unit, v = 0 waits 200 microseconds and v = 4 one millisecond; widening v
  // first keeps the + 1 from overflowing.
  const auto until = clock::now() + slowDownUnit * (static_cast<long long>(v) + 1);
  do {
    whileSlowingDown();
  } while (clock::now() < until);
}

}  // namespace tapestra::session
