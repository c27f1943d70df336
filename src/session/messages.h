#pragma once
// The texts the commands show, the same in the window and on the command line.

#include <string>
#include <vector>

#include "render/engine.h"

namespace tapestra::session {

using render::kFailureMessage;  // " Could not complete request."
inline constexpr const char* kFileNotFound = "File not found.";
// Followed by the full path of the ANSI file that GIFpv looked for.
inline constexpr const char* kFileNotFoundPrefix = "File not found: ";
inline constexpr const char* kFileExists = "File exists. Overwrite ?";
inline constexpr const char* kFileError = "File Error";
inline constexpr const char* kPrinterError = "Printer Error";

// Why a playback without a window failed, for a batch's or a thumbnail's report: the error
// opening the file, else the last box's text without the spaces boxes are padded with (" Could
// not complete request."), else "the playback failed".
std::string playbackFailure(const std::string& openError, const std::vector<std::string>& boxes);

}  // namespace tapestra::session
