// tapestra-cli: the window's playback, export and printing without a window.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "cli/commands.h"
#include "cli/docs_writer.h"
#include "platform/version.h"

#if defined(__SANITIZE_ADDRESS__)
#define TAPESTRA_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAPESTRA_LEAK_CHECK 1
#endif
#endif

int tapestra::cli::endRun(int status) {
#ifndef TAPESTRA_LEAK_CHECK
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
#endif
  return status;
}

int main(int argc, char** argv) {
  using namespace tapestra::cli;
  CLI::App app("Plays DOS-era ANSI art and exports it without a window.", "tapestra-cli");
  app.require_subcommand(1, 1);
  app.set_version_flag("--version", std::string("tapestra-cli ") + tapestra::kVersion,
                       "Print the version and exit");
  int status = 0;
  // Setting up every subcommand with its options and checks costs a run a third of a
  // millisecond and some 50 page faults, as much as playing a short file: when the first word
  // names a subcommand, that one alone is set up. Anything else (--help, a misspelt word)
  // meets them all, as before.
  using Add = void (*)(CLI::App&, int&);
  static constexpr std::pair<std::string_view, Add> kCommands[] = {
      {"play", addPlayCommand},   {"gif-info", addGifInfoCommand}, {"gif-draw", addGifDrawCommand},
      {"print", addPrintCommand}, {"info", addInfoCommand},        {"record", addRecordCommand},
      {"batch", addBatchCommand}, {"render", addRenderCommand},    {"printers", addQueuesCommand},
  };
  // The build's hook: the manual pages and completions, written from this very parser.
  if (argc == 3 && std::string_view(argv[1]) == "--write-docs") {
    for (const auto& c : kCommands) c.second(app, status);
    return writeDocFiles(app, argv[2]);
  }
  const auto named = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [&](const auto& c) { return argc > 1 && c.first == argv[1]; });
  if (named != std::end(kCommands)) {
    named->second(app, status);
  } else {
    for (const auto& c : kCommands) c.second(app, status);
  }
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
