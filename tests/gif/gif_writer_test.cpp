// The file layout of the writer: header, descriptor and table flags, versions, extension
// blocks, the logical-screen rule of Add, errors, progress and the atomic file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "gif/gif_image.h"
#include "gif/lzw_encoder.h"
#include "gif/reference/lzw_reference.h"
#include "gif/save_picture.h"
#include "gif_write_util.h"

namespace tapestra::gif {
namespace {

using testing::Bytes;
using testing::put16;
using testing::saveToBytes;

// Builds small pictures and trees, saves them to memory or to a temporary directory, and compares
// the result with expected bytes or fixed offsets. The offsets follow from the layout: 13 header
// bytes, then the global table if there is one, then a 10-byte descriptor with its flags in the
// last byte, so without a global table the image flags are byte 22. LZW data is checked against
// the reference encoder, and one result against giflib. Callbacks on GifImage collect warnings and
// progress. Tests of refusals also check that no byte was written or that the old file survived.
struct Report {
  const GifObject* sender;
  std::string message;
};

// A W x H Device picture with n distinct colours in reading order, each used once or more.
Bitmap picture(int w, int h, int n) {
  // The colours really differ: i * 37 runs through 256 different red values, and i >> 8 changes
  // green from 256 on. Colour i first appears at pixel i, so a colour table built in reading order
  // equals this list. That needs w * h >= n; with fewer pixels some colours would be missing.
  const auto colors = testing::distinctColors(n);
  return testing::devicePicture(w, h, colors, [&](int x, int y) { return (y * w + x) % n; });
}

// Encodes the pixels with the reference encoder, so the writer's own encoder is held to the same
// codes. The output starts with the minimum code size byte and can be placed directly behind the
// colour table.
Bytes imageData(const GifSubImage& image, int bits) {
  MemoryStream out;
  encodeLzwReference(
      out,
      LzwPixels{image.Data(), image.Width(), image.Height(), std::size_t(image.Width()), false},
      bits);
  return out.data();
}

TEST(GifWriter, PagePictureFileIsLaidOutByteForByte) {
  struct Case {
    int colours;
    int bits;
    std::uint8_t screenFlags;
    std::uint8_t imageFlags;
  };
  // The size field is bits - 1, as a table has 2 << field entries. 17 colours need 5 bits, hence
  // field 4: 0x80 | 4 = 0x84 for the image, and 4 in both the resolution and size fields, 0x44,
  // for the screen. One colour still needs a table of two entries.
  for (const Case c : {Case{1, 1, 0x00, 0x80}, Case{2, 1, 0x00, 0x80}, Case{16, 4, 0x33, 0x83},
                       Case{17, 5, 0x44, 0x84}}) {
    SCOPED_TRACE(c.colours);
    const int w = 40, h = 25;
    GifImage gif;
    gif.Assign(picture(w, h, c.colours));
    const Bytes file = saveToBytes(gif);

    Bytes expected = {'G', 'I', 'F', '8', '7', 'a'};
    put16(expected, w);
    put16(expected, h);
    // Bit 7 of the screen flags is clear, so the image separator follows the three bytes directly
    // although the size field is not zero.
    expected.insert(expected.end(), {c.screenFlags, 0, 0, 0x2C});
    put16(expected, 0);
    put16(expected, 0);
    put16(expected, w);
    put16(expected, h);
    expected.push_back(c.imageFlags);
    const auto colors = testing::distinctColors(c.colours);
    for (int i = 0; i < (1 << c.bits); ++i) {
      // The table is filled up with black to a power of two: 17 colours are written as 32 entries,
      // the last 15 of them black.
      const Color col = i < c.colours ? colors[std::size_t(i)] : kBlack;
      expected.insert(expected.end(), {redOf(col), greenOf(col), blueOf(col)});
    }
    const Bytes data = imageData(*gif.Images().SubImages(0), c.bits);
    // GIF does not allow a minimum code size below 2, so 1-bit pictures are also coded with 2.
    ASSERT_EQ(data[0], std::max(2, c.bits));
    expected.insert(expected.end(), data.begin(), data.end());
    expected.push_back(0x3B);
    EXPECT_EQ(file, expected);
  }
}

TEST(GifWriter, AnyExtensionMakesTheFile89a) {
  GifImage gif;
  gif.Assign(picture(2, 2, 2));
  EXPECT_EQ(gif.FileVersion(), GifVersion::GIF87a);
  GifSubImage* image = gif.Images().SubImages(0);
  // The comment has no text; its mere presence changes the version.
  image->Extensions().Add(std::make_unique<GifCommentExtension>(image));
  EXPECT_EQ(gif.FileVersion(), GifVersion::GIF89a);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(saveToBytes(gif).data()), 6), "GIF89a");

  // The header asks for 89a by itself through the aspect ratio or a sorted global table.
  GifImage plain;
  plain.Assign(picture(2, 2, 2));
  plain.Header().PixelAspectRatio = 49;
  EXPECT_EQ(plain.FileVersion(), GifVersion::GIF89a);
  // The ratio goes back to 0 first, so that the sort flag of the image's local table alone has to
  // bring about 89a.
  plain.Header().PixelAspectRatio = 0;
  plain.Images().SubImages(0)->LocalColorTable().SortFlag = true;
  EXPECT_EQ(plain.FileVersion(), GifVersion::GIF89a);
  EXPECT_EQ(saveToBytes(plain)[22], 0xA0);  // local table flag, sort flag, size 0
}

TEST(GifWriter, ImageWithoutImagesIsRefusedBeforeTheFirstByte) {
  GifImage gif;
  MemoryStream out;
  EXPECT_EQ(gif.FileVersion(), GifVersion::Unknown);
  try {
    // The version is settled before anything is written; that is why out must still be empty after
    // the exception.
    gif.SaveToStream(out);
    FAIL() << "no exception";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Unsupported GIF version");
  }
  EXPECT_TRUE(out.data().empty());
}

TEST(GifWriter, EmptyImageWritesItsExtensionsButNoDescriptor) {
  GifImage gif;
  // An empty picture still makes an entry in Images(), and this entry is enough for a valid
  // version, unlike the tree without images in the test above.
  gif.Assign(Bitmap(0, 0));  // one image, Empty
  ASSERT_EQ(gif.Images().Count(), 1);
  EXPECT_TRUE(gif.Images().SubImages(0)->Empty());
  EXPECT_EQ(gif.Width(), 0);
  EXPECT_EQ(saveToBytes(gif), (Bytes{'G', 'I', 'F', '8', '7', 'a', 0, 0, 0, 0, 0x77, 0, 0, 0x3B}));

  GifSubImage* image = gif.Images().SubImages(0);
  auto comment = std::make_unique<GifCommentExtension>(image);
  comment->Text = {"hi"};
  image->Extensions().Add(std::move(comment));
  // The comment follows the 13 header bytes directly and the trailer comes right after its
  // terminator: no descriptor is written for an image without pixels, yet its extension raises the
  // version to 89a.
  EXPECT_EQ(saveToBytes(gif), (Bytes{'G',  'I', 'F', '8',  '9',  'a', 0,   0,   0, 0,
                                     0x77, 0,   0,   0x21, 0xFE, 2,   'h', 'i', 0, 0x3B}));
}

TEST(GifWriter, ScreenFlagsFollowAllColourTables) {
  // No table anywhere: colour resolution and size field 7, nothing written for tables.
  GifImage bare;
  auto image = std::make_unique<GifSubImage>(&bare);
  // Width and height are set before NewImage, and the pixels are written after it, since the
  // buffer has to exist in the right size by then.
  image->ImageDescriptor.Width = 2;
  image->ImageDescriptor.Height = 1;
  image->NewImage();
  image->Data()[0] = image->Data()[1] = 0;
  bare.Add(std::move(image));
  Bytes file = saveToBytes(bare);
  EXPECT_EQ(file[10], 0x77);
  EXPECT_EQ(file[13], 0x2C);
  EXPECT_EQ(file[22], 0x00);
  EXPECT_EQ(file[23], 2);  // minimum code size right after the descriptor

  // A global table of 4 entries and a local table of 256.
  GifImage gif;
  for (int i = 0; i < 4; ++i) gif.Header().GlobalColorTable().Add(rgb(std::uint8_t(i), 0, 0));
  gif.Assign(picture(16, 16, 256));
  // Filled a second time because Assign clears what the tree held before; the first filling shows
  // that old entries do not pile up.
  for (int i = 0; i < 4; ++i) gif.Header().GlobalColorTable().Add(rgb(std::uint8_t(i), 0, 0));
  file = saveToBytes(gif);
  // 0xF1 is the global flag 0x80, resolution 7 and size field 1. The resolution goes with the 256
  // entries of the local table, the size with the four of the global one.
  EXPECT_EQ(file[10], 0xF1);
  EXPECT_EQ(Bytes(file.begin() + 13, file.begin() + 25),
            (Bytes{0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}));
  // The global table takes bytes 13 to 24, which moves the descriptor to 25 and its flags to 25 +
  // 9 = 34.
  EXPECT_EQ(file[25], 0x2C);
  EXPECT_EQ(file[34], 0x87);
}

TEST(GifWriter, InterlaceFlagSurvivesOnlyWithoutALocalTable) {
  GifImage gif;
  gif.Assign(picture(4, 4, 2));
  GifSubImage* image = gif.Images().SubImages(0);
  // The value is 0x7F: every bit except the local table flag. The writer has to work out the table
  // bits from the table itself, and here 0x80 remains for two unsorted colours.
  image->ImageDescriptor.PackedFields = 0x40 | 0x18 | 0x27;
  // A separator byte kept from a damaged file is not written back: the descriptor starts 0x2C.
  image->ImageDescriptor.Separator = 0x55;
  const Bytes withTable = saveToBytes(gif);
  EXPECT_EQ(withTable[13], 0x2C);
  EXPECT_EQ(withTable[22], 0x80);
  // Saving changes the tree as well: the interlace bit is gone from the image, not just from the
  // file. The flags are therefore set anew before the second save.
  EXPECT_FALSE(image->Interlaced());

  // Global table only: interlace and reserved bits stay, the table bits are cleared.
  gif.Header().GlobalColorTable().Assign(image->LocalColorTable());
  image->LocalColorTable().Clear();
  image->ImageDescriptor.PackedFields = 0x40 | 0x18 | 0xA7;
  const Bytes file = saveToBytes(gif);
  EXPECT_EQ(file[10], 0x80);  // global flag, resolution 0, size 0
  // 13 header bytes, 6 bytes for two global colours and 9 into the descriptor. Of 0xFF only 0x40 |
  // 0x18 = 0x58 is left.
  EXPECT_EQ(file[13 + 6 + 9], 0x58);
}

TEST(GifWriter, ExtensionBlocksAreWrittenAsKept) {
  GifImage gif;
  GifSubImage image(&gif);
  auto bytesOf = [](GifExtension& e) {
    MemoryStream out;
    e.SaveToStream(out);
    return out.data();
  };

  GifGraphicControlExtension gce(&image);
  // The constructor alone makes the extension known to its image, without a call of
  // Extensions().Add. The first one stays in place: creating a second does not replace it, as
  // checked below.
  EXPECT_EQ(image.GraphicControlExtension(), &gce);
  EXPECT_EQ(bytesOf(gce), (Bytes{0x21, 0xF9, 4, 0, 0, 0, 0, 0}));
  gce.PackedFields = 0x09;
  gce.DelayTime = 0x1234;
  gce.TransparentColorIndex = 7;
  EXPECT_EQ(bytesOf(gce), (Bytes{0x21, 0xF9, 4, 0x09, 0x34, 0x12, 7, 0}));
  GifGraphicControlExtension second(&image);
  EXPECT_EQ(image.GraphicControlExtension(), &gce);

  GifTextExtension text(&image);
  text.Left = 0x0102;
  text.Top = 3;
  text.Width = 0x0405;
  text.Height = 6;
  text.CellWidth = 8;
  text.CellHeight = 16;
  text.TextFGColorIndex = 1;
  text.TextBGColorIndex = 2;
  text.Text = {"ab"};
  // The fixed part has its own length byte, 12, and the text follows as ordinary sub-blocks.
  // 0x0102 appears as 2, 1, low byte first.
  EXPECT_EQ(bytesOf(text),
            (Bytes{0x21, 0x01, 12, 2, 1, 3, 0, 5, 4, 6, 0, 8, 16, 1, 2, 2, 'a', 'b', 0}));

  GifAppExtNSLoop loop(&image);
  loop.LoopCount = 0x0203;
  EXPECT_EQ(bytesOf(loop), (Bytes{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.',
                                  '0', 3, 1, 3, 2, 0}));

  GifUnknownAppExtension app(&image);
  // Without SetIdent the identifier is eleven zero bytes; the twelfth zero is the terminator, as
  // there are no blocks.
  EXPECT_EQ(bytesOf(app), (Bytes{0x21, 0xFF, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  app.SetIdent("ABCDEFGH", "123");
  app.Blocks.emplace_back(Bytes{9, 8});
  app.Blocks.emplace_back(Bytes{7});
  EXPECT_EQ(bytesOf(app), (Bytes{0x21, 0xFF, 11,  'A', 'B', 'C', 'D', 'E', 'F', 'G',
                                 'H',  '1',  '2', '3', 2,   9,   8,   1,   7,   0}));
  // Data beyond one sub-block is cut rather than written with a wrong length byte.
  app.Blocks.clear();
  app.Blocks.emplace_back(Bytes(300, 5));
  const Bytes cut = bytesOf(app);
  // 14 bytes of introducer, label, length and identifier, then 300 bytes divided into 255 and 45
  // with a length byte each, then the terminator. No data is dropped, although it was given as a
  // single block.
  ASSERT_EQ(cut.size(), 14u + 1 + 255 + 1 + 45 + 1);
  EXPECT_EQ(cut[14], 255);
  EXPECT_EQ(cut[14 + 256], 45);
  EXPECT_EQ(cut.back(), 0);
}

TEST(GifWriter, TextLinesBecomeSubBlocks) {
  struct Case {
    GifText lines;
    std::vector<int> lengths;
  };
  // A line starts a new sub-block, so "ab" and "cd" are not merged, and a line over 255 bytes is
  // divided. An empty line writes nothing: its length byte 0 would end the extension early and
  // hide "ab" in the second case.
  const std::vector<Case> cases = {
      {{std::string(300, 'x')}, {255, 45}}, {{"", "ab", ""}, {2}}, {{"ab", "cd"}, {2, 2}}, {{}, {}},
      {{std::string(255, 'y')}, {255}},
  };
  GifImage gif;
  GifSubImage image(&gif);
  for (const Case& c : cases) {
    GifCommentExtension comment(&image);
    comment.Text = c.lines;
    MemoryStream out;
    comment.SaveToStream(out);
    // Starts at 2 to skip the introducer and the label. Comparing end with the size below proves
    // that nothing follows the terminator.
    const auto blocks = testing::readSubBlocks(out.data(), 2);
    EXPECT_EQ(blocks.lengths, c.lengths);
    EXPECT_TRUE(blocks.terminated);
    EXPECT_EQ(blocks.end, out.data().size());
    std::string joined;
    for (const auto& l : c.lines) joined += l;
    EXPECT_EQ(std::string(blocks.codes.begin(), blocks.codes.end()), joined);
  }
}

TEST(GifWriter, AddGrowsTheLogicalScreenWithWarnings) {
  GifImage gif;
  std::vector<Report> reports;
  gif.OnWarning = [&](const GifObject* s, GifSeverity sev, const std::string& m) {
    EXPECT_EQ(sev, GifSeverity::Warning);
    reports.push_back({s, m});
  };
  gif.Header().LogicalScreenWidth = 25;
  gif.Header().LogicalScreenHeight = 40;
  // Only the descriptor is filled in, without pixels, because the screen rule depends on position
  // and size alone.
  auto frame = [&](int left, int top, int w, int h) {
    auto image = std::make_unique<GifSubImage>(&gif);
    image->ImageDescriptor.Left = std::uint16_t(left);
    image->ImageDescriptor.Top = std::uint16_t(top);
    image->ImageDescriptor.Width = std::uint16_t(w);
    image->ImageDescriptor.Height = std::uint16_t(h);
    return image;
  };

  // Add returns the index of the new image. The frame fits the 25 x 40 screen exactly, which is
  // not yet an excess.
  EXPECT_EQ(gif.Add(frame(0, 0, 25, 40)), 0);
  EXPECT_TRUE(reports.empty());

  auto wide = frame(10, 0, 20, 10);
  // Kept because ownership moves into gif on the next line, while the sender of the warning is
  // compared with this address.
  const GifSubImage* widePtr = wide.get();
  EXPECT_EQ(gif.Add(std::move(wide)), 1);
  // The right edge is 10 + 20 = 30, beyond 25, so the width grows to 30. The height stays 40, as
  // the frame ends at row 10.
  EXPECT_EQ(gif.Width(), 30);
  EXPECT_EQ(gif.Height(), 40);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].message, "Image width too small for contained frames");
  EXPECT_EQ(reports[0].sender, &gif);
  EXPECT_EQ(reports[1].message, "Image exceeds Logical Screen size");
  EXPECT_EQ(reports[1].sender, widePtr);

  reports.clear();
  // The bottom edge is 35 + 10 = 45, so this time only the height grows.
  gif.Add(frame(0, 35, 1, 10));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].message, "Image height too small for contained frames");
  EXPECT_EQ(gif.Height(), 45);

  // Assign clears first, so a picture always reports all three.
  reports.clear();
  gif.Assign(picture(3, 2, 1));
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[2].message, "Image exceeds Logical Screen size");
  EXPECT_EQ(gif.Width(), 3);
  EXPECT_EQ(gif.Height(), 2);
}

TEST(GifWriter, AddRefusesOtherObjectsAndFramesBeyond16Bits) {
  GifImage gif;
  try {
    gif.Add(std::unique_ptr<GifObject>(std::make_unique<GifImage>()));
    FAIL() << "no exception";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Object type not supported for operation");
  }
  auto far = std::make_unique<GifSubImage>(&gif);
  // Both numbers fit into 16 bits, but the right edge, 65000 + 1000 = 66000, does not fit into the
  // screen width. The frame must be refused before the list or the screen size changes.
  far->ImageDescriptor.Left = 65000;
  far->ImageDescriptor.Width = 1000;
  EXPECT_THROW(gif.Add(std::move(far)), GIFException);
  EXPECT_EQ(gif.Images().Count(), 0);
  EXPECT_EQ(gif.Width(), 0);

  // An image made for another GifImage sends its warnings to its new owner.
  GifImage other;
  auto foreign = std::make_unique<GifSubImage>(&other);
  foreign->Extensions().Add(std::make_unique<GifCommentExtension>(foreign.get()));
  gif.Add(std::unique_ptr<GifObject>(std::move(foreign)));
  EXPECT_EQ(gif.Images().SubImages(0)->Image(), &gif);
  // The new owner has to reach the extensions too; otherwise they would still point to other after
  // the move.
  EXPECT_EQ(gif.Images().SubImages(0)->Extensions().Items(0)->Image(), &gif);
}

TEST(GifWriter, PictureWiderOrHigherThan65535IsRefused) {
  for (const Size s : {Size{65536, 1}, Size{2, 70000}}) {
    GifImage gif;
    Bitmap big(s.width, s.height);
    try {
      gif.Assign(big);
      FAIL() << "no exception";
    } catch (const GIFException& e) {
      EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
    EXPECT_EQ(gif.Images().Count(), 0);
  }
  GifImage gif;
  // The largest width the 16-bit field can hold must still pass, and giflib has to read it back
  // unchanged.
  gif.Assign(Bitmap(65535, 1));
  EXPECT_EQ(gif.Width(), 65535);
  EXPECT_EQ(testing::decodeWithGiflib(saveToBytes(gif)).width, 65535);
}

TEST(GifWriter, PixelsBeyondTheColourTableAreRefused) {
  GifImage gif;
  gif.Assign(picture(4, 1, 4));  // 2 bits: clear code 4
  // With 2 bits the valid pixels are 0 to 3. A 4 written as a literal would be the clear code and
  // spoil everything after it. The check has to come before the header is written, since out must
  // stay empty.
  gif.Images().SubImages(0)->Data()[3] = 4;
  MemoryStream out;
  EXPECT_THROW(gif.SaveToStream(out), GIFException);
  EXPECT_TRUE(out.data().empty());
}

// A stream that fails after a number of bytes.
class FailingStream : public MemoryStream {
 public:
  explicit FailingStream(std::size_t limit) : limit_(limit) {}
  // Refuses the whole write if it would go past the limit and stores none of it, so the stream
  // never holds more than limit_ bytes.
  void write(const void* buffer, std::size_t count) override {
    if (data().size() + count > limit_) throw StreamError("disk full");
    MemoryStream::write(buffer, count);
  }

 private:
  std::size_t limit_;
};

TEST(GifWriter, ProgressIsReportedAndEndsAlsoOnError) {
  struct Event {
    ProgressStage stage;
    int percent;
    std::string message;
  };
  std::vector<Event> events;
  GifImage gif;
  gif.OnProgress = [&](const GifObject*, ProgressStage st, int pct, bool, const std::string& m) {
    events.push_back({st, pct, m});
  };
  gif.Assign(picture(4, 64, 2));
  // Start, 0 percent, 50 percent and end; 50 corresponds to half of the 64 rows. A picture of
  // another height may give a different number of reports.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].message, "Converting...");
  EXPECT_EQ(events[1].stage, ProgressStage::Running);
  EXPECT_EQ(events[1].percent, 0);
  EXPECT_EQ(events[2].percent, 50);
  EXPECT_EQ(events[3].stage, ProgressStage::Ending);
  EXPECT_EQ(events[3].percent, 100);

  events.clear();
  saveToBytes(gif);
  // Saving counts images, not rows: the only image takes the progress straight to 100.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].message, "Saving...");
  EXPECT_EQ(events[1].percent, 100);
  EXPECT_EQ(events[2].stage, ProgressStage::Ending);
  EXPECT_EQ(events[2].percent, 100);

  events.clear();
  // Twenty bytes hold the 13-byte header but not the image after it, so the save fails before any
  // image is finished. The closing report therefore says 0 percent, which tells it apart from a
  // successful end.
  FailingStream failing(20);
  EXPECT_THROW(gif.SaveToStream(failing), StreamError);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().stage, ProgressStage::Ending);
  EXPECT_EQ(events.back().percent, 0);
}

class GifFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process number and test name together keep tests that run at the same time out of each
    // other's directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("tapestra-gif-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::size_t filesInDir() const {
    // The empty braces become a default-constructed iterator, which marks the end. Counting
    // entries is how the tests notice temporary files left behind.
    return std::size_t(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }
  static Bytes readAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

TEST_F(GifFileTest, SavePictureWritesTheSameBytesAsSaveToStream) {
  const Bitmap pic = picture(80, 50, 16);
  savePictureAsGif(pic, path("page.gif"));
  GifImage gif;
  gif.Assign(pic);
  EXPECT_EQ(readAll(path("page.gif")), saveToBytes(gif));
  // Only page.gif may remain, so a temporary file used for saving must be gone by now.
  EXPECT_EQ(filesInDir(), 1u);
}

TEST_F(GifFileTest, FailedSaveKeepsTheOldFile) {
  const std::string target = path("old.gif");
  { std::ofstream(target, std::ios::binary) << "old contents"; }
  // Unsupported version: refused before any byte, the old file stays and nothing is left over.
  GifImage empty;
  // A tree without images has no valid version. The exception has to come while the target is
  // untouched.
  EXPECT_THROW(empty.SaveToFile(target), GIFException);
  // Too many colours: the conversion fails first.
  EXPECT_THROW(savePictureAsGif(picture(300, 1, 257), target), GIFException);
  // Checked after both failures, the one in the writer and the one in the conversion, where 257
  // colours exceed the 256 a table can hold.
  EXPECT_EQ(readAll(target), (Bytes{'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
  EXPECT_EQ(filesInDir(), 1u);

  EXPECT_THROW(savePictureAsGif(picture(2, 2, 2), path("missing/dir/x.gif")), StreamError);

  // The same target now takes a valid picture, which proves that the failures above left nothing
  // that blocks a later save and that an existing file is replaced.
  savePictureAsGif(picture(2, 2, 2), target);
  EXPECT_EQ(readAll(target)[0], 'G');
  EXPECT_EQ(filesInDir(), 1u);
}

}  // namespace
}  // namespace tapestra::gif
