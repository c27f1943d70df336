#pragma once
// GIFpv's lookup of the ANSI file beside a chosen GIF picture.

#include <optional>
#include <string>

namespace tapestra::session {

// The name GIFpv looks for: the GIF's path without its last four characters, then ".ans".
std::string ansiNameBeside(const std::string& gifPath);

// The ANSI file beside `gifPath`: ansiNameBeside() when that is a file, else the first file of
// the folder (in name order) whose name matches it regardless of case; nothing when none does.
// DOS art names its files in any case ("PIC.ANS"); Linux names are case-sensitive. The name is
// compared as it stands, so "[", "*" and "?" in it are letters, not patterns.
std::optional<std::string> findAnsiBeside(const std::string& gifPath);

}  // namespace tapestra::session
