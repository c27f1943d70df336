// tapestra-cli: the window's playback, export and printing without a window.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <iostream>

#include "cli/commands.h"

int main(int argc, char** argv) {
  using namespace tapestra::cli;
  CLI::App app("Plays DOS-era ANSI art and exports it without a window.", "tapestra-cli");
  app.require_subcommand(1, 1);
  int status = 0;
  addPlayCommand(app, status);
  addGifInfoCommand(app, status);
  addGifDrawCommand(app, status);
  addPrintCommand(app, status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr,
                 "tapestra-cli: %s\nRun \"tapestra-cli --help\" or \"tapestra-cli COMMAND "
                 "--help\" for the options.\n",
                 e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tapestra-cli: %s\n", e.what());
    return 1;
  }
  return status;
}
