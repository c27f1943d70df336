#pragma once
// The recorder's options, shared by the subcommands that record: --baud, the line's rate, --fps,
// the frame grid, --hold, how long the last frame stays, and --loop, the times it plays.

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "session/recorder.h"

namespace tapestra::cli {

// Seconds as decimal digits with at most two after the point, 0..600: hundredths, or nothing.
inline std::optional<int> parseHold(const std::string& text) {
  const auto point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string frac = point == std::string::npos ? "" : text.substr(point + 1);
  const auto digits = [](const std::string& t) {
    return t.find_first_not_of("0123456789") == std::string::npos;
  };
  if (whole.empty() || whole.size() > 3 || !digits(whole) || frac.size() > 2 || !digits(frac) ||
      (point != std::string::npos && frac.empty()))
    return std::nullopt;
  const int hundredths =
      std::stoi(whole) * 100 + (frac.empty() ? 0 : std::stoi(frac) * (frac.size() == 1 ? 10 : 1));
  if (hundredths > 60000) return std::nullopt;
  return hundredths;
}

struct RecordArgs {
  int baud = 14400;
  int fps = 25;
  std::string hold = "3";
  int loop = 0;
  // Only after parsing, which has checked every value.
  session::RecordOptions options() const {
    session::RecordOptions o;
    o.baud = baud;
    o.fps = fps;
    o.holdHundredths = parseHold(hold).value_or(o.holdHundredths);
    o.loop = loop;
    return o;
  }
};

inline void addRecordOptions(CLI::App& command, RecordArgs& args) {
  command.add_option("--baud", args.baud, "the line's rate, 300..115200 (N / 10 bytes per second)")
      ->check(CLI::Range(300, 115200))
      ->capture_default_str();
  command.add_option("--fps", args.fps, "frames per second, 1..50")
      ->check(CLI::Range(1, 50))
      ->capture_default_str();
  command
      .add_option("--hold", args.hold, "seconds the last frame stays, 0..600, at most two decimals")
      ->check([](const std::string& t) -> std::string {
        return parseHold(t) ? ""
                            : "wants seconds 0..600 with at most two decimals, not \"" + t + "\"";
      })
      ->type_name("S")
      ->capture_default_str();
  command.add_option("--loop", args.loop, "times the animation plays, 0 = forever, up to 65535")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
}

}  // namespace tapestra::cli
