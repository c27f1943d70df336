#pragma once
// Ctrl-C, TERM and a closed terminal (HUP) for the commands that work through many files: the
// first asks the run to stop after the files in progress, a second ends the program at once.
// The atomic writers' temporaries go in both cases; at once also the private copies and their
// folder, named before the signals are caught (a handler may not build a name).

#include <atomic>
#include <csignal>
#include <string>
#include <vector>

namespace tapestra::cli {

class StopSignals {
 public:
  // Catches the three signals until destroyed; `copies` and `folder` are removed by a second
  // signal.
  StopSignals(std::vector<std::string> copies, std::string folder);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Set by the first signal.
  static std::atomic<bool>& requested();

 private:
  struct sigaction oldInt_ {
  }, oldTerm_{}, oldHup_{};
};

}  // namespace tapestra::cli
