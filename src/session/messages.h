#pragma once
// The texts the commands show, the same in the window and on the command line.

#include "render/engine.h"

namespace tapestra::session {

using render::kFailureMessage;  // " Could not complete request."
inline constexpr const char* kFileNotFound = "File not found.";
// Followed by the full path of the ANSI file that GIFpv looked for.
inline constexpr const char* kFileNotFoundPrefix = "File not found: ";
inline constexpr const char* kFileExists = "File exists. Overwrite ?";
inline constexpr const char* kFileError = "File Error";
inline constexpr const char* kPrinterError = "Printer Error";

}  // namespace tapestra::session
