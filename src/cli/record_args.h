#pragma once
// The recorder's options, shared by the subcommands that record: --baud, the line's rate, --fps,
// the frame grid, --hold, how long the last frame stays, and --loop, the times it plays.

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "session/record_options.h"

namespace tapestra::cli {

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
    o.holdHundredths = session::parseHoldSeconds(hold).value_or(o.holdHundredths);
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
        return session::parseHoldSeconds(t)
                   ? ""
                   : "wants seconds 0..600 with at most two decimals, not \"" + t + "\"";
      })
      ->type_name("S")
      ->capture_default_str();
  command.add_option("--loop", args.loop, "times the animation plays, 0 = forever, up to 65535")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
}

}  // namespace tapestra::cli
