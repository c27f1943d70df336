#include <cstdio>

#include "cli/commands.h"

namespace tapestra::cli {

int runGifInfo(const Args&) {
  std::fputs("tapestra-cli: gif-info is not built yet\n", stderr);
  return 1;
}

int runGifDraw(const Args&) {
  std::fputs("tapestra-cli: gif-draw is not built yet\n", stderr);
  return 1;
}

}  // namespace tapestra::cli
