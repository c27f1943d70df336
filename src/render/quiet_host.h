#pragma once
// A host that shows and asks nothing: no delay, no page files, every box closed at once (the
// activation still runs after it). For playing without a window where nothing is looked at
// (benchmarks, fuzzing).

#include "render/engine_host.h"

namespace tapestra::render {

class QuietHost : public EngineHost {
 public:
  // "Stop@newPage": whether overflows show the (at once closed) "Continue" box.
  bool stopAtEachPage = false;

  bool stopAtNewPage() const override { return stopAtEachPage; }
};

}  // namespace tapestra::render
