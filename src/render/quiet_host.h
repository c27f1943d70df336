#pragma once
// A host that shows and asks nothing: no delay, no page files, every box closed at once (the
// activation still runs after it). For playing without a window where nothing is looked at
// (benchmarks, fuzzing).

#include <functional>
#include <utility>

#include "render/engine_host.h"

namespace tapestra::render {

class QuietHost : public EngineHost {
 public:
  // "Stop@newPage": whether overflows show the (at once closed) "Continue" box.
  bool stopAtEachPage = false;

  // Run once, at the first slow-down wait of a playback (after its first byte): how a
  // benchmark or a fuzz target gives a running playback its first command.
  std::function<void()> atFirstWait;

  bool stopAtNewPage() const override { return stopAtEachPage; }
  void slowDown(int) override {
    if (!atFirstWait) return;
    const auto command = std::move(atFirstWait);
    atFirstWait = nullptr;
    command();
  }
};

}  // namespace tapestra::render
