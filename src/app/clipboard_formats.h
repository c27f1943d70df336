#pragma once
// The clipboard format the window registers for GIF pictures at start-up.

namespace tapestra::app {

inline constexpr const char* kGifClipboardFormat = "GIF Image";

}  // namespace tapestra::app
