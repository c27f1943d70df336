#pragma once
// Finding a bitmap font by what the user typed: "tiny" (the embedded font), the name of a Linux
// console font, or a path to a PSF file.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bitmap_font.h"

namespace tapestra {

inline constexpr const char* kConsoleFontDir = "/usr/share/consolefonts";
inline constexpr const char* kDefaultConsoleFont = "default8x16";

// The file of a console font in `dir`, tried as given and with ".psf.gz", ".psf", ".psfu.gz"
// and ".psfu" appended. Names with a slash are never looked up.
std::optional<std::string> findConsoleFont(std::string_view name,
                                           const std::string& dir = kConsoleFontDir);

// Loads "tiny", a console font of `consoleDir` by name, or a font file by path (a name with a
// slash, or an existing file that is not a console font). Raises FontError with a clear
// message when nothing is found or the file is not a usable font.
std::shared_ptr<const BitmapFont> loadBitmapFont(std::string_view nameOrPath,
                                                 const std::string& consoleDir = kConsoleFontDir);

// "default8x16" when that console font is installed, else "tiny".
std::string defaultBitmapFontName(const std::string& consoleDir = kConsoleFontDir);

// The default font; falls back to the embedded font when the console font cannot be read.
std::shared_ptr<const BitmapFont> loadDefaultBitmapFont(
    const std::string& consoleDir = kConsoleFontDir);

}  // namespace tapestra
