#pragma once
// The options that set up a session, shared by the subcommands that play a file: --font, the
// font the session paints with, --cell, the cell size as Set gives it, and --all-bytes, which
// plays the metadata record at the end of a file too; and --jobs, the workers that write page
// files, for the subcommands that write them.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/size_arg.h"
#include "platform/bitmap_font_painter.h"
#include "platform/font_lookup.h"

namespace tapestra::cli {

struct SessionArgs {
  std::optional<std::string> font;
  std::optional<std::string> cell;
  bool allBytes = false;
  int jobs = 0;  // 0: one per core, at most 4
  std::optional<Size> cellSize() const {
    return cell ? parseSize(*cell, kMaxCellSide) : std::nullopt;
  }
};

inline void addSessionOptions(CLI::App& command, SessionArgs& args) {
  command
      .add_option("--font", args.font,
                  "tiny (the built-in font), a console font's name (default8x16, looked up in "
                  "/usr/share/consolefonts) or a PSF file; default default8x16 when installed, "
                  "else tiny")
      ->type_name("NAME|PATH");
  command.add_option("--cell", args.cell, "cell size, as the Set button gives it (sides 1..5000)")
      ->type_name("WxH")
      ->check(sizeCheck(kMaxCellSide));
  command.add_flag("--all-bytes", args.allBytes,
                   "play every byte of a file that ends with a SAUCE record, the record too "
                   "(by default the playback ends where the art ends)");
}

inline void addJobsOption(CLI::App& command, SessionArgs& args) {
  command
      .add_option(
          "--jobs", args.jobs,
          "workers that encode and write the page files while the playback goes on "
          "(1: each page as it ends, on the playback's thread); default one per core, at most 4")
      ->type_name("N")
      ->check(CLI::Range(1, 256));
}

// The painter of the font named, or nothing (with the reason on stderr) when it cannot be
// loaded.
inline std::shared_ptr<const GlyphPainter> fontPainter(const std::optional<std::string>& name,
                                                       const char* command) {
  try {
    return std::make_shared<BitmapFontPainter>(name ? loadBitmapFont(*name)
                                                    : loadDefaultBitmapFont());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tapestra-cli%s: %s\n", command, e.what());
    return nullptr;
  }
}

}  // namespace tapestra::cli
