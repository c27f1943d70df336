#pragma once
// The --font option of play and print: the font the session paints with.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/bitmap_font_painter.h"
#include "platform/font_lookup.h"

namespace tapestra::cli {

inline constexpr const char* kFontHelp =
    "tiny (the built-in font), a console font's name (default8x16, looked up in "
    "/usr/share/consolefonts) or a PSF file; default default8x16 when installed, else tiny";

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
