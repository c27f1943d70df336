#pragma once
// The formats a piece of art comes in, and which one a file is: by its metadata record's data
// and file type, else by the signature at its start, else by its name's extension.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "render/sauce_record.h"

namespace tapestra::canvas {

enum class ArtFormat { Ansi, Ascii, Bin, XBin, Adf, Idf, PcBoard, Tundra, Avatar };

// The short name (`--type` takes it): ans asc bin xb adf idf pcb tnd avt.
std::string_view formatName(ArtFormat format);
// The name a user reads: "ANSI", "XBin", "iCE Draw (IDF)", ...
std::string_view formatTitle(ArtFormat format);
std::optional<ArtFormat> formatByName(std::string_view name);

// The extensions of art files besides ANSI's, with the dot, lower case.
inline constexpr std::string_view kOtherArtExtensions[] = {".bin", ".xb",  ".adf", ".idf",
                                                           ".pcb", ".tnd", ".avt"};
// The format a name's extension says (any case), if any.
std::optional<ArtFormat> formatByExtension(std::string_view path);

// Which format a file is: the record's data type and file type when they name one, then the
// signature at the start of `head` (the file's first bytes), then the extension of `path`;
// ANSI when none says otherwise.
ArtFormat detectFormat(const std::optional<render::SauceRecord>& record,
                       std::span<const std::uint8_t> head, std::string_view path);

// Whether the format is read as text ending at a 0x1A byte; the binary formats have that byte
// in their data and end where the metadata starts.
bool isTextFormat(ArtFormat format);

}  // namespace tapestra::canvas
