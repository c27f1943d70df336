#pragma once
// The window program's command line, kept free of Qt so that its manual page is written from
// the same table its --help prints.

#include <string>

#include <CLI/CLI.hpp>

#include "platform/version.h"

namespace tapestra::session {

struct WindowArgs {
  std::string file;
  // For the screenshot script (hidden from --help).
  std::string grab, font, zoom;
  int slowDown = -1;
};

inline void addWindowOptions(CLI::App& app, WindowArgs& args) {
  app.add_option("FILE", args.file,
                 "the ANSI file to start with, chosen as by the File command (a FILE that is not "
                 "there is reported and the window starts without a file)")
      ->type_name("FILE.ans");
  app.set_version_flag("--version", std::string("tapestra ") + kVersion,
                       "Print the version and exit");
  app.footer("In the window, H lists the keys of the commands.");
  // `--grab OUT.png FILE` plays FILE, saves a picture of the window and quits; `--font` starts
  // with that bitmap font; `--slowdown N` fills the slow-down field; `--zoom N|fit` zooms.
  app.add_option("--grab", args.grab)->group("");
  app.add_option("--font", args.font)->group("");
  app.add_option("--slowdown", args.slowDown)->group("")->check(CLI::Range(0, 10000));
  app.add_option("--zoom", args.zoom)->group("");
}

inline constexpr char kWindowDescription[] =
    "Plays DOS-era ANSI art in a window, byte by byte as on a terminal, saves it as GIF and "
    "prints it.";

}  // namespace tapestra::session
