// tapestra-cli: the window's playback, export and printing without a window.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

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
  addInfoCommand(app, status);
  addRecordCommand(app, status);
  addBatchCommand(app, status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help
  } catch (const CLI::ParseError& e) {
    // A word that names no subcommand is said as such, not as a missing subcommand.
    const bool unknown = app.get_subcommands().empty() && argc > 1 && argv[1][0] != '-';
    const std::string what =
        unknown ? "unknown command \"" + std::string(argv[1]) + "\"" : e.what();
    std::fprintf(stderr,
                 "tapestra-cli: %s\nRun \"tapestra-cli --help\" or \"tapestra-cli COMMAND --help\" "
                 "for the options.\n",
                 what.c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tapestra-cli: %s\n", e.what());
    return 1;
  }
  return status;
}
