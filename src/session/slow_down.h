#pragma once
// The slow-down field's text as the number the engine takes, read once where the text enters:
// the window's field as it changes, the command line's option.

#include <optional>
#include <string_view>

namespace tapestra::session {

// A number V >= 0 (in the platform's integer syntax, see str_to_int.h) waits V + 1 units after
// every byte; a negative number, which the field holds only while it is being edited, gives no
// delay (no value); any other text, the empty one included, counts as 0.
std::optional<int> parseSlowDown(std::string_view text);

}  // namespace tapestra::session
