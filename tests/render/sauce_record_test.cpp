// The metadata reader: where the art ends, every field of the record, the comment lines, the
// warnings about records that lie, and the info object built from it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "render/sauce_json.h"
#include "render/sauce_record.h"

namespace tapestra::render {
namespace {

SauceInfo readFixture(const std::string& name) {
  FileStream in(std::string(TAPESTRA_TEST_DATA) + "/sauce/" + name, FileStream::Mode::Read);
  return readSauce(in);
}

// The bytes of the art in every small fixture (three coloured lines).
constexpr std::int64_t kArt = 57;

struct Case {
  const char* file;
  std::int64_t bytes, artBytes, metadataStart;
  bool record;
  int comments;
  std::vector<std::string> warnings;  // a distinctive part of each warning, in order
};

TEST(SauceRecord, WhereTheArtEndsAndWhatIsWrong) {
  const Case cases[] = {
      {"comments0.ans", 186, kArt, kArt + 1, true, 0, {}},
      {"comments1.ans", 255, kArt, kArt + 1, true, 1, {}},
      // FileSize counting the marker is what many tools write: no warning.
      {"comments3.ans", 383, kArt, kArt + 1, true, 3, {}},
      {"no_marker.ans", 185, kArt, kArt, true, 0, {}},
      {"no_marker_comment.ans", 254, kArt, kArt, true, 1, {}},
      {"marker_only.ans", 76, 76, 76, false, 0, {}},
      {"record_not_last.ans", 188, 188, 188, false, 0, {}},
      {"short.ans", 64, 64, 64, false, 0, {}},
      {"lying_file_size.ans", 186, kArt, kArt + 1, true, 0, {"lies past the end"}},
      {"file_size_differs.ans", 186, kArt, kArt + 1, true, 0, {"differs from the art's size"}},
      {"comments_past_start.ans", 186, kArt, kArt + 1, true, 0, {"points before the start"}},
      // Without a comment block the art runs up to the record.
      {"comments_without_comnt.ans",
       318,
       190,
       190,
       true,
       0,
       {"no comment block", "differs from the art's size"}},
      {"bad_flags_and_date.ans",
       186,
       kArt,
       kArt + 1,
       true,
       0,
       {"letter-spacing bits are 11", "aspect-ratio bits are 11", "\"199905 8\""}},
      {"exactly_128.ans", 128, 0, 0, true, 0, {}},
  };
  for (const Case& c : cases) {
    const SauceInfo info = readFixture(c.file);
    EXPECT_EQ(info.fileBytes, c.bytes) << c.file;
    EXPECT_EQ(info.artBytes, c.artBytes) << c.file;
    EXPECT_EQ(info.metadataStart, c.metadataStart) << c.file;
    ASSERT_EQ(info.record.has_value(), c.record) << c.file;
    if (info.record) {
      EXPECT_EQ(info.record->comments.size(), std::size_t(c.comments)) << c.file;
    }
    ASSERT_EQ(info.warnings.size(), c.warnings.size()) << c.file;
    for (std::size_t i = 0; i < c.warnings.size(); ++i)
      EXPECT_NE(info.warnings[i].find(c.warnings[i]), std::string::npos)
          << c.file << ": " << info.warnings[i];
  }
}

TEST(SauceRecord, EveryFieldAndTheCommentLines) {
  const SauceInfo info = readFixture("comments3.ans");
  ASSERT_TRUE(info.record);
  const SauceRecord& r = *info.record;
  EXPECT_EQ(r.title, "Test art");
  EXPECT_EQ(r.author, "tapestra");
  EXPECT_EQ(r.group, "tests");
  EXPECT_EQ(r.date, "20240131");
  EXPECT_EQ(r.fileSize, std::uint32_t(kArt + 1));
  EXPECT_EQ(r.dataType, 1);
  EXPECT_EQ(r.fileType, 1);
  EXPECT_EQ(r.tinfo, (std::array<std::uint16_t, 4>{80, 25, 0, 0}));
  EXPECT_EQ(r.commentCount, 3);
  EXPECT_EQ(r.tinfos, "IBM VGA");  // NUL padded
  EXPECT_EQ(r.comments, (std::vector<std::string>{"first", "second line", "third and last"}));
  ASSERT_EQ(r.rawComments.size(), 3u);
  EXPECT_EQ(r.rawComments[0][0], 'f');
  EXPECT_EQ(r.rawComments[0][63], ' ');
  EXPECT_EQ(std::string(r.raw.begin(), r.raw.begin() + 7), "SAUCE00");
  // flags 0x12: no iCE colours, letter spacing bits 01, aspect bits 10.
  EXPECT_FALSE(r.iceColors());
  EXPECT_EQ(r.letterSpacing(), 8);
  EXPECT_EQ(r.aspect(), SauceAspect::Square);

  const SauceInfo nul = readFixture("comments1.ans");  // flags 0x0D, fields padded with NULs
  ASSERT_TRUE(nul.record);
  EXPECT_EQ(nul.record->title, "Test art");
  EXPECT_TRUE(nul.record->iceColors());
  EXPECT_EQ(nul.record->letterSpacing(), 9);
  EXPECT_EQ(nul.record->aspect(), SauceAspect::Legacy);

  const SauceInfo bad = readFixture("bad_flags_and_date.ans");
  ASSERT_TRUE(bad.record);
  EXPECT_EQ(bad.record->letterSpacing(), 0);
  EXPECT_STREQ(aspectName(bad.record->aspect()), "none");
}

TEST(SauceRecord, TextFieldsAreCp437) {
  const SauceInfo info = readFixture("cp437_title.ans");
  ASSERT_TRUE(info.record);
  EXPECT_EQ(info.record->title, "Caf\u00e9 \u2591\u2592\u2593\u2588 \u00a25");
  EXPECT_EQ(info.record->author, "J\u00f6rg");
}

// Reports every read, so that a test sees what the reader touches.
class WatchedStream : public MemoryStream {
 public:
  using MemoryStream::MemoryStream;
  std::size_t read(void* buffer, std::size_t count) override {
    const std::int64_t at = position();
    const std::size_t n = MemoryStream::read(buffer, count);
    if (at < 0 || at + std::int64_t(count) > size()) outside = true;
    bytesRead += n;
    return n;
  }
  bool outside = false;
  std::size_t bytesRead = 0;
};

TEST(SauceRecord, ReadsOnlyWithinTheFileAndRestoresThePosition) {
  // A file without a record: only its last 128 bytes are looked at.
  std::vector<std::uint8_t> art(10000, 'x');
  WatchedStream plain(art);
  EXPECT_EQ(readSauce(plain).artBytes, 10000);
  EXPECT_EQ(plain.bytesRead, 128u);
  EXPECT_EQ(plain.position(), 0);

  // A record whose comment count reaches before the file start, read from a position inside a
  // larger stream: the part before the position is not the file's.
  std::vector<std::uint8_t> bytes(300, 'y');
  std::vector<std::uint8_t> rec(128, ' ');
  std::copy_n("SAUCE00", 7, rec.begin());
  rec[104] = 255;
  bytes.insert(bytes.end(), rec.begin(), rec.end());
  WatchedStream in(bytes);
  in.seek(200);
  const SauceInfo info = readSauce(in);
  EXPECT_FALSE(in.outside);
  EXPECT_EQ(in.position(), 200);
  EXPECT_EQ(info.fileBytes, 228);
  EXPECT_EQ(info.artBytes, 100);
  ASSERT_TRUE(info.record);
  EXPECT_TRUE(info.record->comments.empty());
}

TEST(SauceJson, TheInfoObject) {
  const SauceInfo info = readFixture("comments1.ans");
  EXPECT_EQ(sauceInfoJson("art/comments1.ans", info).dump(),
            R"({"file":"art/comments1.ans","bytes":255,"art_bytes":57,"sauce":{"title":"Test art",)"
            R"("author":"tapestra","group":"tests","date":"20240131","file_size":57,)"
            R"("data_type":1,"file_type":1,"tinfo":[80,25,0,0],"tinfos":"IBM VGA",)"
            R"("comments":["one line of comment"],"ice_colors":true,"letter_spacing":9,)"
            R"("aspect":"legacy"},"warnings":[]})");

  const auto none = sauceInfoJson("a\xff.ans", readFixture("marker_only.ans"));
  EXPECT_EQ(none.dump(),
            "{\"file\":\"a\xef\xbf\xbd.ans\",\"bytes\":76,\"art_bytes\":76,\"sauce\":null,"
            "\"warnings\":[]}");

  const auto lies = sauceInfoJson("x", readFixture("bad_flags_and_date.ans"));
  EXPECT_EQ(lies["sauce"]["letter_spacing"], 0);
  EXPECT_EQ(lies["sauce"]["aspect"], "none");
  EXPECT_EQ(lies["warnings"].size(), 3u);
}

}  // namespace
}  // namespace tapestra::render
