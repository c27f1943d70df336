#pragma once
// The info object of a file as JSON: its size, where the art ends, the metadata record with its
// comments, and the warnings about what the record says.

#include <nlohmann/json.hpp>
#include <string>

#include "render/sauce_record.h"

namespace tapestra::render {

// {"file", "bytes", "art_bytes", "sauce": null | {...}, "warnings": [...]}, keys in this order.
// Every string is valid UTF-8 (bytes of `path` that are not become U+FFFD), so the object
// always dumps.
nlohmann::ordered_json sauceInfoJson(const std::string& path, const SauceInfo& info);

// "none", "legacy", "square"; the meaningless bits 11 count as "none".
const char* aspectName(SauceAspect aspect);

}  // namespace tapestra::render
