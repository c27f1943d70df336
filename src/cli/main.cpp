#include <cstdio>
#include <exception>
#include <string>

#include "cli/commands.h"

namespace {

void usage() {
  std::fputs(
      "usage: tapestra-cli play FILE [--bmp OUT.bmp] [--save OUT.gif] [--play-save BASE]\n"
      "                         [--font NAME|PATH] [--cell WxH] [--slowdown N]\n"
      "                         [--stop-at-new-page]\n"
      "       tapestra-cli gif-info FILE.gif\n"
      "       tapestra-cli gif-draw FILE.gif OUT.bmp [--size WxH]\n"
      "       tapestra-cli print FILE.ans --pdf OUT.pdf [--resolution N]\n"
      "                         [--width-inches X | --height-inches Y] [--max] [--no-center]\n"
      "                         [--paper A4|Letter] [--landscape] [--font ...] [--cell WxH]\n",
      stderr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tapestra::cli;
  if (argc < 2) {
    usage();
    return 2;
  }
  const std::string command = argv[1];
  const Args args(argv + 2, argv + argc);
  try {
    int status = 2;
    if (command == "play") {
      status = runPlay(args);
    } else if (command == "gif-info") {
      status = runGifInfo(args);
    } else if (command == "gif-draw") {
      status = runGifDraw(args);
    } else if (command == "print") {
      status = runPrint(args);
    } else {
      std::fprintf(stderr, "tapestra-cli: unknown command \"%s\"\n", command.c_str());
    }
    if (status == 2) usage();
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tapestra-cli: %s\n", e.what());
    return 1;
  }
}
