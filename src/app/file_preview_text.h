#pragma once
// What the File command's open dialog shows beside its list for the file under the cursor: the
// file's name and size and, from its metadata record, "Title by Author", the group and the
// date. Free of Qt; lines are separated by LF.

#include <string>

#include "render/sauce_record.h"

namespace tapestra::app {

// "Title by Author", "Title" or "by Author"; empty when neither field is filled in.
std::string artCredit(const render::SauceRecord& record);

// The preview text of the file at `path` (local encoding); empty for a path that is no regular
// file (a folder, a device, nothing), so that nothing is opened that could block.
std::string filePreviewText(const std::string& path);

}  // namespace tapestra::app
