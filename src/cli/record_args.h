#pragma once
// The recorder's options, shared by the subcommands that record: --baud, the line's rate, --fps,
// the frame grid, --hold, how long the last frame stays, and --loop, the times it plays. Their
// defaults and ranges are the session's (record_options.h), in the checks and the help alike.

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "session/record_options.h"

namespace tapestra::cli {

struct RecordArgs {
  int baud = session::RecordOptions{}.baud;
  int fps = session::RecordOptions{}.fps;
  std::string hold = session::holdSecondsText(session::RecordOptions{}.holdHundredths);
  int loop = session::RecordOptions{}.loop;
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
  using std::to_string;
  const auto range = [](int low, int high) { return to_string(low) + ".." + to_string(high); };
  const std::string holdRange = range(0, session::kMaxHoldHundredths / 100);
  command
      .add_option("--baud", args.baud,
                  "the line's rate, " + range(session::kMinBaud, session::kMaxBaud) +
                      " (N / 10 bytes per second)")
      ->check(CLI::Range(session::kMinBaud, session::kMaxBaud))
      ->capture_default_str();
  command
      .add_option("--fps", args.fps,
                  "frames per second, " + range(session::kMinFps, session::kMaxFps))
      ->check(CLI::Range(session::kMinFps, session::kMaxFps))
      ->capture_default_str();
  command
      .add_option("--hold", args.hold,
                  "seconds the last frame stays, " + holdRange + ", at most two decimals")
      ->check([holdRange](const std::string& t) -> std::string {
        return session::parseHoldSeconds(t)
                   ? ""
                   : "wants seconds " + holdRange + " with at most two decimals, not \"" + t + "\"";
      })
      ->type_name("S")
      ->capture_default_str();
  command
      .add_option("--loop", args.loop,
                  "times the animation plays, 0 = forever, up to " + to_string(session::kMaxLoop))
      ->check(CLI::Range(0, session::kMaxLoop))
      ->capture_default_str();
}

}  // namespace tapestra::cli
