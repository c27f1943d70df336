#pragma once
// Text from outside (file and member names, SAUCE fields) made safe to print on a terminal:
// control characters would otherwise act there (ESC sequences set the title or clear the
// screen, a newline forges a line of its own).

#include <string>
#include <string_view>

namespace tapestra {

// C0 controls, DEL, the C1 controls (U+0080 to U+009F) and bytes that are not UTF-8 become
// "\xHH" per byte; everything else is kept as it is.
std::string terminalSafe(std::string_view text);

}  // namespace tapestra
