#pragma once
// The text of the box key I shows: every field of a file's metadata record and its comment
// lines, or "No SAUCE record.". Free of Qt; lines are separated by CR as in the window's other
// boxes.

#include <string>

#include "render/sauce_record.h"

namespace tapestra::app {

inline constexpr const char* kNoSauceRecord = "No SAUCE record.";

std::string sauceBoxText(const render::SauceInfo& info);

// A record's date, CCYYMMDD, as YYYY-MM-DD; anything else as stored.
std::string sauceDateText(const std::string& date);

}  // namespace tapestra::app
