#include "cli/stop_signals.h"

#include <unistd.h>

#include <utility>

#include "platform/atomic_file.h"

namespace tapestra::cli {

namespace {

std::atomic<bool> stopRequested{false};
std::vector<std::string> privateCopies;
std::string privateFolder;

extern "C" void onStopSignal(int sig) {
  AtomicFile::removeTemporaryFiles();
  if (stopRequested.exchange(true)) {
    for (const std::string& copy : privateCopies) ::unlink(copy.c_str());
    if (!privateFolder.empty()) ::rmdir(privateFolder.c_str());
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
}

}  // namespace

StopSignals::StopSignals(std::vector<std::string> copies, std::string folder) {
  privateCopies = std::move(copies);
  privateFolder = std::move(folder);
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &oldInt_);
  sigaction(SIGTERM, &sa, &oldTerm_);
  sigaction(SIGHUP, &sa, &oldHup_);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &oldInt_, nullptr);
  sigaction(SIGTERM, &oldTerm_, nullptr);
  sigaction(SIGHUP, &oldHup_, nullptr);
}

std::atomic<bool>& StopSignals::requested() {
  return stopRequested;
}

}  // namespace tapestra::cli
