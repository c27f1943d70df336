#pragma once
// What a piece asks to be drawn with, from its metadata record unless the user says otherwise:
// its width in columns, iCE colours, letter spacing, the legacy aspect and its font.

#include <optional>
#include <string>
#include <vector>

#include "render/sauce_record.h"

namespace tapestra::canvas {

enum class Choice { Auto, On, Off };

// The user's choices; Auto (or an empty optional) takes the record's hint.
struct HintChoices {
  std::optional<int> columns;
  Choice ice = Choice::Auto;
  int spacing = 0;  // 8, 9, or 0 for auto
  Choice aspect = Choice::Auto;
  std::string font = "auto";  // "auto", a console font name, "tiny" or a path
};

struct ArtHints {
  int columns = 80;
  bool ice = false;
  int spacing = 8;
  bool legacyAspect = false;
  // A console font name, "tiny" or a path, as loadBitmapFont takes it.
  std::string font;
  // Where the font came from: the record's font name when it picked it.
  std::string sauceFont;
  // Hints of the record that cannot be followed, in plain words.
  std::vector<std::string> warnings;
};

// Resolves every hint. `consoleDir` is where console fonts are looked for.
ArtHints resolveHints(const HintChoices& choices, const std::optional<render::SauceRecord>& record,
                      const std::string& consoleDir);

// The console font a record's font name asks for ("IBM VGA", "IBM VGA50 850", "IBM EGA43",
// ...): empty with a warning when the name is unknown or its font is not installed.
std::string consoleFontFor(const std::string& sauceFont, const std::string& consoleDir,
                           std::vector<std::string>& warnings);

}  // namespace tapestra::canvas
