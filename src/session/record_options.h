#pragma once
// The options of a recording and their rules, shared by `tapestra-cli record` and the window's
// Record command: the rates the window offers, the hold time as text, and values kept between
// runs brought back into range.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tapestra::session {

// The file an animation is written as: GIF, or a lossless animated WebP of the same frames.
// ByName takes WebP for a name ending in ".webp" (in any case), else GIF.
enum class AnimationFormat { ByName, Gif, Webp };

struct RecordOptions {
  int baud = 14400;          // kMinBaud..kMaxBaud; baud / 10 bytes per second
  int fps = 25;              // kMinFps..kMaxFps
  int holdHundredths = 300;  // how long the last frame stays, up to kMaxHoldHundredths
  int loop = 0;              // NETSCAPE2.0 loop count, 0 = forever, up to kMaxLoop
  AnimationFormat format = AnimationFormat::ByName;

  friend bool operator==(const RecordOptions&, const RecordOptions&) = default;
};

inline constexpr int kMinBaud = 300;
inline constexpr int kMaxBaud = 115200;
inline constexpr int kMinFps = 1;
inline constexpr int kMaxFps = 50;
inline constexpr int kMaxHoldHundredths = 60000;
inline constexpr int kMaxLoop = 65535;  // the NETSCAPE2.0 block's 16 bits

// The line rates the window offers, the modems' and serial ports' usual ones.
inline constexpr std::array<int, 10> kRecordBauds = {300,   1200,  2400,  9600,  14400,
                                                     19200, 28800, 33600, 56000, 115200};

// The format `options` ask for when writing `path`: never ByName.
AnimationFormat animationFormatFor(const std::string& path, AnimationFormat format);

// Seconds as decimal digits with at most two after the point, 0 to 600: hundredths, or nothing.
std::optional<int> parseHoldSeconds(const std::string& text);
// Hundredths as parseHoldSeconds reads them, in the fewest digits: 300 is "3", 250 "2.5".
std::string holdSecondsText(int hundredths);

// The options with every value the window offers: a rate not in kRecordBauds, frames per second
// or a hold out of range (a settings file edited by hand) become the defaults'.
RecordOptions offeredRecordOptions(RecordOptions options);

// How long the animation of `bytes` lasts, in hundredths: the bytes at the rate plus the hold.
std::int64_t recordingHundredths(std::int64_t bytes, const RecordOptions& options);
// A duration for people: "42 s", "3 min 05 s", "1 h 02 min".
std::string durationText(std::int64_t hundredths);

}  // namespace tapestra::session
