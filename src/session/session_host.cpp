#include "session/session_host.h"

namespace tapestra::session {

void Host::slowDown(int v) {
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + slowDownUnit * (static_cast<long long>(v) + 1);
  do {
    whileSlowingDown();
  } while (clock::now() < until);
}

void Host::writePageFile(const Bitmap& page, const std::string& path) {
  const int jobs = pageJobs_ < 1 ? PageWriter::defaultJobs() : pageJobs_;
  if (!pageWriter_ || pageWriter_->jobs() != jobs) {
    if (pageWriter_) pageWriter_->drain();
    // The engine's beep for a failed page comes from here, since the failure is known later.
    pageWriter_ =
        std::make_unique<PageWriter>(jobs, [this](const std::string& p, const std::string& why) {
          pageFileNotWritten(p, why);
          beep();
        });
  }
  pageWriter_->write(page, path);
}

void Host::settlePageFiles() {
  if (pageWriter_) pageWriter_->drain();
}

}  // namespace tapestra::session
