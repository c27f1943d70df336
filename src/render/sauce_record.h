#pragma once
// The metadata record that art tools append to ANSI files: a 0x1A end-of-file marker, an
// optional comment block ("COMNT" and 64-byte lines) and a 128-byte record starting "SAUCE00".
// The reader finds where the art ends, so that the playback does not draw the metadata as text,
// and decodes every field of the record for the info output.
//
// Only the last 128 bytes, the comment block and (to find the marker) the bytes before the
// metadata are read, the latter through a small buffer; no number of the record decides how
// much is read or allocated beyond those bounds.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace tapestra::render {

inline constexpr std::size_t kSauceRecordSize = 128;
inline constexpr std::size_t kSauceCommentLineSize = 64;
inline constexpr std::size_t kSauceCommentIdSize = 5;  // "COMNT"

enum class SauceAspect { None, Legacy, Square, Unknown };

struct SauceRecord {
  std::array<std::uint8_t, kSauceRecordSize> raw{};  // the record as stored
  // Text fields from CP437 to UTF-8, trailing blanks and NULs removed.
  std::string title, author, group, date, tinfos;
  std::uint32_t fileSize = 0;
  std::uint8_t dataType = 0;
  std::uint8_t fileType = 0;
  std::array<std::uint16_t, 4> tinfo{};
  std::uint8_t commentCount = 0;  // as the record says; `comments` holds the lines found
  std::uint8_t flags = 0;
  // Comment lines as stored (64 bytes each) and as text.
  std::vector<std::array<std::uint8_t, kSauceCommentLineSize>> rawComments;
  std::vector<std::string> comments;

  bool iceColors() const { return flags & 1; }
  // 8 or 9 pixels, 0 when not given (bits 00) or meaningless (bits 11).
  int letterSpacing() const;
  SauceAspect aspect() const;
};

struct SauceInfo {
  std::int64_t fileBytes = 0;
  // Bytes of the art: the whole file without a record, else up to the first 0x1A byte or the
  // start of the metadata (comment block or record), whichever comes first.
  std::int64_t artBytes = 0;
  // Where the comment block (when found) or the record starts; fileBytes without a record.
  std::int64_t metadataStart = 0;
  std::optional<SauceRecord> record;
  // What the record says that is not so, in plain words.
  std::vector<std::string> warnings;
};

// Reads the metadata of the file held by `in` from its current position to its end, and
// leaves the position where it was. A stream whose size is unknown has no record. Raises
// StreamError when the stream cannot be read.
SauceInfo readSauce(Stream& in);

}  // namespace tapestra::render
