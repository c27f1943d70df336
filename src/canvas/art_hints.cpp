/*
 * Settles how a piece is drawn by weighing the user's choices against the metadata record, one
 * hint at a time. A choice left on auto falls to the record, and a record that is absent or silent
 * leaves the default. The font takes an extra step: consoleFontFor turns the record's font name
 * into a console font's name and checks that it is installed. Hints that cannot be followed become
 * warnings, and the piece is still drawn.
 */
#include "canvas/art_hints.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "canvas/cell_canvas.h"
#include "platform/font_lookup.h"

namespace tapestra::canvas {

namespace {

constexpr std::uint8_t kCharacterData = 1;

std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

// The name is read as maker, mode and an optional code page, in any case. "IBM VGA50 850" gives
// height 8 and page 850, hence cp850-8x8; "IBM EGA43" has no page, so it counts as 437 and gives
// cp865-8x8.
std::string consoleFontFor(const std::string& sauceFont, const std::string& consoleDir,
                           std::vector<std::string>& warnings) {
  std::istringstream words(lowered(sauceFont));
  std::string maker, mode, page;
  words >> maker >> mode >> page;
  std::string rest;
  // A fourth word makes the whole name unknown instead of being dropped.
  words >> rest;
  int height = 0;
  if (maker == "ibm") {
    if (mode == "vga" || mode == "vga25g") height = 16;
    if (mode == "vga50" || mode == "ega43") height = 8;
    if (mode == "ega") height = 14;
  }
  const bool pageOk =
      page.empty() ||
      (page.size() == 3 &&
       std::all_of(page.begin(), page.end(), [](unsigned char c) { return std::isdigit(c); }));
  // The height is still 0 when either the maker or the mode was not recognised, so this one test
  // covers both.
  if (height == 0 || !pageOk || !rest.empty()) {
    warnings.push_back("The record's font \"" + sauceFont +
                       "\" is not one we know; the default font is used.");
    return {};
  }
  if (page.empty()) page = "437";
  std::string name;
  if (page == "437") {
    // The console fonts have no code page 437 font but the 8 x 16 one; code page 865 differs
    // from it in three letters only.
    name = height == 16 ? kDefaultConsoleFont : "cp865-8x" + std::to_string(height);
  } else {
    name = "cp" + page + "-8x" + std::to_string(height);
  }
  if (!findConsoleFont(name, consoleDir)) {
    warnings.push_back("The record's font \"" + sauceFont + "\" asks for the console font " + name +
                       ", which is not installed; the default font is used.");
    return {};
  }
  return name;
}

ArtHints resolveHints(const HintChoices& choices, const std::optional<render::SauceRecord>& record,
                      const std::string& consoleDir) {
  ArtHints hints;
  // The first number of the record is taken as a width only for character data. A 0 there means no
  // width is given and keeps the default of 80.
  const bool characters = record && record->dataType == kCharacterData;
  if (choices.columns) {
    hints.columns = *choices.columns;
  } else if (characters && record->tinfo[0] != 0) {
    hints.columns = record->tinfo[0];
    if (record->tinfo[0] > kMaxColumns) {
      // No art is that wide: such a number is text or noise where the width belongs.
      hints.warnings.push_back("The record's width of " + std::to_string(record->tinfo[0]) +
                               " columns is more than " + std::to_string(kMaxColumns) +
                               "; 80 are drawn.");
      hints.columns = 80;
    }
  }
  hints.ice =
      choices.ice == Choice::Auto ? (record && record->iceColors()) : choices.ice == Choice::On;
  // 0 stands for auto. From the record only a spacing of 9 changes anything; other values leave
  // the default of 8.
  if (choices.spacing) {
    hints.spacing = choices.spacing;
  } else if (record && record->letterSpacing() == 9) {
    hints.spacing = 9;
  }
  hints.legacyAspect = choices.aspect == Choice::Auto
                           ? (record && record->aspect() == render::SauceAspect::Legacy)
                           : choices.aspect == Choice::On;
  // A font the user names is passed on as it is, without being looked up here.
  if (choices.font != "auto") {
    hints.font = choices.font;
  } else {
    if (record && !record->tinfos.empty()) {
      hints.font = consoleFontFor(record->tinfos, consoleDir, hints.warnings);
      // Set only when the record's font is really used, so it stays empty when the default font
      // steps in.
      if (!hints.font.empty()) hints.sauceFont = record->tinfos;
    }
    // Reached both when the record names no font and when consoleFontFor gave up on the name.
    if (hints.font.empty()) hints.font = defaultBitmapFontName(consoleDir);
  }
  return hints;
}

}  // namespace tapestra::canvas
