#include <cstdio>

#include "cli/commands.h"

namespace tapestra::cli {

int runPlay(const Args&) {
  std::fputs("tapestra-cli: play is not built yet\n", stderr);
  return 1;
}

}  // namespace tapestra::cli
