#pragma once
// The file-name rules of Save, Play+Save and GIFpv. Names are UTF-8; a "character" is one
// UTF-8 sequence (a byte that starts none counts as one), as a window counts the letters of a
// name.

#include <string>

namespace tapestra::session {

// The name without its last four characters: the extension and its dot, taken to be four.
std::string withoutExtension(const std::string& name);
// Whether the name, in upper case, contains ".GIF" anywhere.
bool containsGifEnding(const std::string& name);
// The name Save writes to for the name chosen: ".GIF" appended unless it contains one already.
std::string saveFileName(const std::string& chosen);
// The page-file base of Play+Save for the name chosen: a name that contains ".GIF" loses its
// last four characters, any other is used whole.
std::string pageFileBase(const std::string& chosen);
// The names the save dialog offers for a file shown as `caption` (its name with extension):
// Save offers "X.gif", Play+Save "X.GIF".
std::string proposedSaveName(const std::string& caption);
std::string proposedPageFileName(const std::string& caption);

}  // namespace tapestra::session
