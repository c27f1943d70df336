#pragma once
// The options of the subcommands that draw a piece as the scene draws it (render, batch
// --render, info's hints): each hint is "auto" (the SAUCE record's) unless given.

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "canvas/art_format.h"
#include "canvas/art_hints.h"
#include "canvas/cell_canvas.h"
#include "platform/str_to_int.h"

namespace tapestra::cli {

struct SceneArgs {
  std::string columns = "auto";
  std::string ice = "auto";
  std::string spacing = "auto";
  std::string aspect = "auto";
  std::string font = "auto";
  std::string type = "auto";

  // The format --type names; none for auto.
  std::optional<canvas::ArtFormat> format() const { return canvas::formatByName(type); }

  canvas::HintChoices choices() const {
    canvas::HintChoices c;
    if (columns != "auto") c.columns = strToInt(columns).value_or(80);
    const auto choice = [](const std::string& s) {
      return s == "on"    ? canvas::Choice::On
             : s == "off" ? canvas::Choice::Off
                          : canvas::Choice::Auto;
    };
    c.ice = choice(ice);
    c.aspect = choice(aspect);
    c.spacing = spacing == "auto" ? 0 : strToInt(spacing).value_or(0);
    c.font = font;
    return c;
  }
};

// `withFont` false leaves out --font, for a command that has a --font of its own.
inline void addSceneOptions(CLI::App& command, SceneArgs& args, bool withFont = true) {
  const auto columnsCheck = CLI::Validator(
      [](std::string& s) -> std::string {
        if (s == "auto") return {};
        const auto n = strToInt(s);
        if (n && *n >= 1 && *n <= canvas::kMaxColumns) return {};
        return "must be auto or a width from 1 to " + std::to_string(canvas::kMaxColumns);
      },
      "N|auto");
  command
      .add_option("--columns", args.columns,
                  "the art's width in columns; auto: the SAUCE record's (80 without one)")
      ->type_name("N|auto")
      ->check(columnsCheck);
  command
      .add_option("--ice", args.ice,
                  "iCE colours: blinking text gets the bright backgrounds 8-15; auto: the SAUCE "
                  "record's flag")
      ->type_name("on|off|auto")
      ->check(CLI::IsMember({"on", "off", "auto"}));
  command
      .add_option("--spacing", args.spacing,
                  "letters 8 or 9 pixels wide (9: the box-drawing letters repeat their last "
                  "column); auto: the SAUCE record's")
      ->type_name("8|9|auto")
      ->check(CLI::IsMember({"8", "9", "auto"}));
  command
      .add_option("--aspect", args.aspect,
                  "on: rows stretched to the 4:3 screen of the legacy aspect; auto: the SAUCE "
                  "record's")
      ->type_name("on|off|auto")
      ->check(CLI::IsMember({"on", "off", "auto"}));
  command
      .add_option("--type", args.type,
                  "the file's format; auto: the SAUCE record's data and file type, else the "
                  "file's signature (XBin, iCE Draw, TundraDraw), else its extension, else ANSI")
      ->type_name("ans|asc|bin|xb|adf|idf|pcb|tnd|avt|auto")
      ->check(
          CLI::IsMember({"ans", "asc", "bin", "xb", "adf", "idf", "pcb", "tnd", "avt", "auto"}));
  if (!withFont) return;
  command
      .add_option("--font", args.font,
                  "tiny, a console font's name, a PSF file, or auto: the SAUCE record's font "
                  "(IBM VGA: default8x16, IBM VGA50: an 8 x 8 font, code pages as cp850-8x16)")
      ->type_name("NAME|PATH|auto");
}

}  // namespace tapestra::cli
