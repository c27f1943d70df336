/*
 * Looks for a metadata record in the last 128 bytes of a stream, decodes it, then checks its
 * claims against the file. readSauce() works backwards from the record to the comment block, and
 * then scans forwards for the marker that ends the art. Contradictions become warnings, not
 * errors, and the fields keep the values as stored.
 */
#include "render/sauce_record.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/byte_order.h"
#include "platform/cp437.h"

namespace tapestra::render {

namespace {

constexpr std::uint8_t kEndOfFile = 0x1A;

// Field offsets inside the record.
constexpr std::size_t kTitle = 7, kTitleSize = 35;
constexpr std::size_t kAuthor = 42, kAuthorSize = 20;
constexpr std::size_t kGroup = 62, kGroupSize = 20;
constexpr std::size_t kDate = 82, kDateSize = 8;
constexpr std::size_t kFileSize = 90;
constexpr std::size_t kDataType = 94, kFileType = 95, kTInfo = 96;
constexpr std::size_t kComments = 104, kFlags = 105;
constexpr std::size_t kTInfoS = 106, kTInfoSSize = 22;

// Blanks inside the text stay. A field of nothing but blanks or NULs gives an empty string, which
// is why an unset Date draws no warning.
std::string text(std::span<const std::uint8_t> field) {
  std::size_t n = field.size();
  while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == 0)) --n;
  return cp437ToUtf8(field.first(n));
}

bool digits(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// CCYYMMDD with a month 01..12 and a day 01..31.
bool validDate(const std::string& d) {
  // std::stoi would throw on text without digits, so length and digits are checked first. Day 31
  // is accepted in any month.
  if (d.size() != 8 || !digits(d)) return false;
  const int month = std::stoi(d.substr(4, 2)), day = std::stoi(d.substr(6, 2));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

void readAt(Stream& in, std::int64_t position, void* buffer, std::size_t count) {
  in.seek(position);
  in.readExact(buffer, count);
}

// Offset of the first 0x1A in [from, to) from `from`, or to - from when there is none; read
// through a fixed buffer.
std::int64_t bytesBeforeMarker(Stream& in, std::int64_t from, std::int64_t to) {
  std::uint8_t buffer[1 << 16];
  in.seek(from);
  std::int64_t done = 0;
  while (from + done < to) {
    // Never asks for bytes beyond `to`, since readExact() needs the full count: a range of 100000
    // bytes is read as 65536 and then 34464.
    const std::size_t want = std::size_t(std::min<std::int64_t>(sizeof buffer, to - from - done));
    in.readExact(buffer, want);
    if (const void* hit = std::memchr(buffer, kEndOfFile, want))
      return done + (static_cast<const std::uint8_t*>(hit) - buffer);
    done += std::int64_t(want);
  }
  return done;
}

SauceRecord decode(const std::array<std::uint8_t, kSauceRecordSize>& r) {
  SauceRecord s;
  s.raw = r;
  const std::span<const std::uint8_t> b(r);
  s.title = text(b.subspan(kTitle, kTitleSize));
  s.author = text(b.subspan(kAuthor, kAuthorSize));
  s.group = text(b.subspan(kGroup, kGroupSize));
  s.date = text(b.subspan(kDate, kDateSize));
  s.fileSize = le32(r.data() + kFileSize);
  s.dataType = r[kDataType];
  s.fileType = r[kFileType];
  // Four little-endian 16-bit values at offsets 96, 98, 100 and 102.
  for (std::size_t i = 0; i < 4; ++i) s.tinfo[i] = std::uint16_t(le16(r.data() + kTInfo + 2 * i));
  s.commentCount = r[kComments];
  s.flags = r[kFlags];
  s.tinfos = text(b.subspan(kTInfoS, kTInfoSSize));
  return s;
}

}  // namespace

int SauceRecord::letterSpacing() const {
  // Bits 1 and 2 of the flags: 0x0D (binary 1101) gives 2, so 9 pixels.
  switch ((flags >> 1) & 3) {
    case 1:
      return 8;
    case 2:
      return 9;
    default:
      return 0;
  }
}

SauceAspect SauceRecord::aspect() const {
  constexpr SauceAspect kinds[] = {SauceAspect::None, SauceAspect::Legacy, SauceAspect::Square,
                                   SauceAspect::Unknown};
  // Bits 3 and 4 index the table, whose four entries cover every value of the mask; 0x0D gives 1,
  // Legacy.
  return kinds[(flags >> 3) & 3];
}

SauceInfo readSauce(Stream& in) {
  SauceInfo info;
  const std::int64_t start = in.position(), end = in.size();
  if (start < 0 || end < start) return info;  // not a seekable file: no metadata to look for
  // These values hold for a file without a record. All offsets in `info` count from `start`, not
  // from the beginning of the stream.
  info.fileBytes = info.artBytes = info.metadataStart = end - start;
  if (info.fileBytes < std::int64_t(kSauceRecordSize)) return info;

  const std::int64_t recordAt = end - std::int64_t(kSauceRecordSize);
  std::array<std::uint8_t, kSauceRecordSize> raw;
  readAt(in, recordAt, raw.data(), raw.size());
  if (std::memcmp(raw.data(), "SAUCE00", 7) != 0) {
    in.seek(start);
    return info;
  }
  // `rec` refers to the record inside `info`, so the comments added below end up in the result.
  SauceRecord& rec = info.record.emplace(decode(raw));
  auto warn = [&info](std::string w) { info.warnings.push_back(std::move(w)); };

  // The record is the start of the metadata until a comment block is confirmed before it.
  info.metadataStart = recordAt - start;
  if (rec.commentCount > 0) {
    // Three comment lines make a block of 5 + 3 * 64 = 197 bytes. The count is a single byte, so
    // there are at most 255 lines.
    const std::int64_t block = std::int64_t(kSauceCommentIdSize) +
                               std::int64_t(rec.commentCount) * std::int64_t(kSauceCommentLineSize);
    const std::string lines =
        std::to_string(rec.commentCount) + " comment line" + (rec.commentCount == 1 ? "" : "s");
    // Checked before seeking, as the block would otherwise begin before `start`.
    if (block > recordAt - start) {
      warn("The record's Comments count (" + lines + ") points before the start of the file.");
    } else {
      char id[kSauceCommentIdSize];
      // Leaves the stream right behind the identifier, where the loop below reads the lines in
      // sequence.
      readAt(in, recordAt - block, id, sizeof id);
      if (std::memcmp(id, "COMNT", sizeof id) != 0) {
        warn("The record announces " + lines +
             ", but no comment block (\"COMNT\") stands before it.");
      } else {
        rec.rawComments.resize(rec.commentCount);
        for (auto& line : rec.rawComments) {
          in.readExact(line.data(), line.size());
          rec.comments.push_back(text(line));
        }
        info.metadataStart = recordAt - block - start;
      }
    }
  }
  // Scans from the start of the art, so the first 0x1A ends it even when other bytes stand between
  // that and the metadata.
  info.artBytes = bytesBeforeMarker(in, start, start + info.metadataStart);
  // With a marker after 1000 bytes of art, a FileSize of 1000 or 1001 passes without a warning.
  const bool marker = info.artBytes < info.metadataStart;

  const std::int64_t claimed = rec.fileSize;
  if (claimed > info.fileBytes) {
    warn("The record's FileSize (" + std::to_string(claimed) + " bytes) lies past the end of the " +
         "file (" + std::to_string(info.fileBytes) + " bytes).");
  } else if (claimed != info.artBytes && !(marker && claimed == info.artBytes + 1)) {
    // Many tools count the end-of-file marker as part of the art; that is no lie worth telling.
    warn("The record's FileSize (" + std::to_string(claimed) + " bytes) differs from the art's " +
         "size (" + std::to_string(info.artBytes) + " bytes).");
  }
  if (((rec.flags >> 1) & 3) == 3)
    warn("The record's letter-spacing bits are 11, which means nothing; taken as not given.");
  if (rec.aspect() == SauceAspect::Unknown)
    warn("The record's aspect-ratio bits are 11, which means nothing; taken as not given.");
  if (!rec.date.empty() && !validDate(rec.date))
    warn("The record's Date \"" + rec.date + "\" is not a date written as CCYYMMDD.");
  // The reads above moved the position; the caller expects to find the art at it.
  in.seek(start);
  return info;
}

}  // namespace tapestra::render
