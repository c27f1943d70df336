/*
 * Checks and converts the values of a recording: hold times between text and hundredths of a
 * second, stored options into what is offered, and byte counts into a playing time. Bad hold text
 * yields no value, while a bad option falls back to its own default and leaves the others alone.
 */
#include "session/record_options.h"

#include <algorithm>
#include <cctype>

#include "session/line_clock.h"

namespace tapestra::session {

AnimationFormat animationFormatFor(const std::string& path, AnimationFormat format) {
  if (format != AnimationFormat::ByName) return format;
  std::string end = path.size() >= 5 ? path.substr(path.size() - 5) : std::string();
  for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
  return end == ".webp" ? AnimationFormat::Webp : AnimationFormat::Gif;
}

std::optional<int> parseHoldSeconds(const std::string& text) {
  const auto point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string frac = point == std::string::npos ? "" : text.substr(point + 1);
  const auto digits = [](const std::string& t) {
    return t.find_first_not_of("0123456789") == std::string::npos;
  };
  // The digit test passes an empty string, so emptiness is checked apart: "3." and ".5" are both
  // refused. The length limits also keep stoi from overflowing.
  if (whole.empty() || whole.size() > 3 || !digits(whole) || frac.size() > 2 || !digits(frac) ||
      (point != std::string::npos && frac.empty()))
    return std::nullopt;
  // A single decimal counts tenths: "2.5" gives 200 + 50 = 250, "2.05" gives 205.
  const int hundredths =
      std::stoi(whole) * 100 + (frac.empty() ? 0 : std::stoi(frac) * (frac.size() == 1 ? 10 : 1));
  if (hundredths > kMaxHoldHundredths) return std::nullopt;
  return hundredths;
}

std::string holdSecondsText(int hundredths) {
  hundredths = std::max(hundredths, 0);
  std::string text = std::to_string(hundredths / 100);
  const int frac = hundredths % 100;
  // A trailing zero is dropped and a leading one kept: 250 becomes "2.5", 205 becomes "2.05".
  if (frac != 0)
    text += (frac % 10 == 0 ? "."
             : frac < 10    ? ".0"
                            : ".") +
            std::to_string(frac % 10 == 0 ? frac / 10 : frac);
  return text;
}

RecordOptions offeredRecordOptions(RecordOptions options) {
  const RecordOptions defaults;
  // A rate within kMinBaud..kMaxBaud but not listed, such as 4800, also becomes 14400.
  if (std::find(kRecordBauds.begin(), kRecordBauds.end(), options.baud) == kRecordBauds.end())
    options.baud = defaults.baud;
  if (options.fps < kMinFps || options.fps > kMaxFps) options.fps = defaults.fps;
  if (options.holdHundredths < 0 || options.holdHundredths > kMaxHoldHundredths)
    options.holdHundredths = defaults.holdHundredths;
  if (options.loop < 0 || options.loop > kMaxLoop) options.loop = defaults.loop;
  return options;
}

std::int64_t recordingHundredths(std::int64_t bytes, const RecordOptions& options) {
  // The animation ends within a frame of the last byte's arrival.
  return hundredthsToArrive(bytes, options.baud) + options.holdHundredths;
}

std::string durationText(std::int64_t hundredths) {
  // Rounds up to whole seconds: 4201 hundredths show as "43 s".
  const std::int64_t s = (std::max<std::int64_t>(hundredths, 0) + 99) / 100;
  auto two = [](std::int64_t v) {
    std::string t = std::to_string(v);
    if (t.size() < 2) t.insert(t.begin(), '0');
    return t;
  };
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + two(s % 60) + " s";
  // Leftover seconds are cut off here: 3725 s reads "1 h 02 min".
  return std::to_string(s / 3600) + " h " + two(s / 60 % 60) + " min";
}

}  // namespace tapestra::session
