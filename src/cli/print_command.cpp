#include <cstdio>

#include "cli/commands.h"

namespace tapestra::cli {

int runPrint(const Args&) {
  std::fputs("tapestra-cli: print is not built yet\n", stderr);
  return 1;
}

}  // namespace tapestra::cli
