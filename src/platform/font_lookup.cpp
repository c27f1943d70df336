/*
 * Resolves a font name or path to a loaded bitmap font. loadBitmapFont tries the embedded font's
 * name first, then the console directory, then the text as a path; both file routes end in
 * loadFile. The default-font functions use the same lookup but fall back to the embedded font.
 */
#include "platform/font_lookup.h"

#include <filesystem>
#include <system_error>

#include "platform/tiny_font.h"

namespace tapestra {

namespace {

// The error_code overload does not throw on a failed query, so an unreadable path simply counts as
// no file.
bool isRegularFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

std::shared_ptr<const BitmapFont> loadFile(const std::string& path) {
  // The absolute path names the font in cache keys, so two spellings of one file agree.
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  const std::string name = ec ? path : absolute.lexically_normal().string();
  if (!isRegularFile(name)) throw FontError("Font file \"" + path + "\" not found");
  return std::make_shared<const BitmapFont>(readPsfFile(name));
}

}  // namespace

std::optional<std::string> findConsoleFont(std::string_view name, const std::string& dir) {
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") {
    return std::nullopt;
  }
  // The empty suffix comes first, so a name typed with its extension matches as it stands.
  for (const char* suffix : {"", ".psf.gz", ".psf", ".psfu.gz", ".psfu"}) {
    const std::filesystem::path candidate =
        std::filesystem::path(dir) / (std::string(name) + suffix);
    if (isRegularFile(candidate)) return candidate.string();
  }
  return std::nullopt;
}

std::shared_ptr<const BitmapFont> loadBitmapFont(std::string_view nameOrPath,
                                                 const std::string& consoleDir) {
  // Checked before any lookup, so a file called "tiny" is reachable only through a path such as
  // "./tiny".
  if (nameOrPath == kTinyFontName) return tinyFont();
  if (nameOrPath.empty()) throw FontError("No font name given");
  const std::string text(nameOrPath);
  if (text.find('/') == std::string::npos) {
    // A console font wins over a file of the same name in the current directory.
    if (const auto found = findConsoleFont(text, consoleDir)) return loadFile(*found);
    if (!isRegularFile(text)) {
      throw FontError("Font \"" + text +
                      "\" not found: it is neither \"tiny\", a console font in " + consoleDir +
                      ", nor a file");
    }
  }
  return loadFile(text);
}

std::string defaultBitmapFontName(const std::string& consoleDir) {
  return findConsoleFont(kDefaultConsoleFont, consoleDir) ? kDefaultConsoleFont : kTinyFontName;
}

std::shared_ptr<const BitmapFont> loadDefaultBitmapFont(const std::string& consoleDir) {
  // Without this check, loadBitmapFont could pick up a file of that name from the current
  // directory.
  if (findConsoleFont(kDefaultConsoleFont, consoleDir)) {
    try {
      return loadBitmapFont(kDefaultConsoleFont, consoleDir);
    } catch (const FontError&) {
      // A damaged system font must not keep the program from starting.
    }
  }
  return tinyFont();
}

}  // namespace tapestra
