// Reading GIF files into the tree: files of independent tools against giflib's decoding, the
// tolerated oddities, every refusal with its message, and the limits on hostile input.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif_read_oracle.h"

namespace tapestra::gif {
namespace {

using testing::ByteVec;
using testing::CodeWriter;
using testing::fixture;
using testing::loadBytes;
using testing::Loaded;
using testing::pixelsOf;
using testing::tableColors;

// Builds GIF byte streams by hand or takes fixture files, loads them into a GifImage through
// loadBytes, and checks the tree, the warnings and the error text that come out. The small
// builders are joined with operator+ in file order: header, extension bytes, descriptor, LZW data,
// trailer. Tool-made files are compared with giflib's decoding, while hand-made ones carry their
// expected values in the test. A load error comes back as text in Loaded, so a test that goes on
// to read the tree should look at that text first.
void put16(ByteVec& b, int v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}

// Signature, screen descriptor and a 4-entry global table.
ByteVec header(int w, int h, bool globalTable = true) {
  ByteVec b{'G', 'I', 'F', '8', '9', 'a'};
  put16(b, w);
  put16(b, h);
  // 0x81 sets bit 7 (a global table follows) and a size field of 1, which stands for 2 << 1 = 4
  // entries. The loop below must write exactly that many colours; otherwise the reader would take
  // block bytes for colours or colours for blocks.
  b.push_back(globalTable ? 0x81 : 0x00);
  b.push_back(0);
  b.push_back(0);
  if (globalTable) {
    for (Color c : {rgb(0, 0, 0), rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)}) {
      b.push_back(redOf(c));
      b.push_back(greenOf(c));
      b.push_back(blueOf(c));
    }
  }
  // The result is 13 bytes long without the table and 13 + 4 * 3 = 25 with it. Tests patch bytes
  // 10, 11 and 12 (flags, background index, aspect ratio) by position, so the layout must stay as
  // it is.
  return b;
}

// Gives ten bytes: the separator, four 16-bit numbers with the low byte first, and the flags. In
// flags, 0x40 means interlaced and 0x80 announces a local table, whose colours the caller must
// append before the LZW data.
ByteVec descriptor(int left, int top, int w, int h, std::uint8_t flags = 0) {
  ByteVec b{0x2C};
  put16(b, left);
  put16(b, top);
  put16(b, w);
  put16(b, h);
  b.push_back(flags);
  return b;
}

// The left side is taken by value, so a chain such as header + block + image keeps extending a
// copy and leaves named operands like kTrailer unchanged.
ByteVec operator+(ByteVec a, const ByteVec& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A w x h image whose pixels are given, as literal codes of code size 2.
ByteVec image(int w, int h, const ByteVec& pixels, std::uint8_t flags = 0) {
  // Code size 2 covers the pixel values 0 to 3, matching the four colours of header(). Codes 4 and
  // 5 are clear and end, so a larger pixel value here would be read as a control code.
  CodeWriter codes(2);
  codes.literals(pixels);
  codes.emit(codes.end());
  return descriptor(0, 0, w, h, flags) + codes.data();
}

// Appended by hand because image() stops at the end of its data; several tests leave it out or put
// other bytes in front of it.
const ByteVec kTrailer{0x3B};

// --- files of independent tools: the same pixels as giflib decodes ---------------------------

struct ToolFile {
  const char* name;
  const char* oracle;  // the file giflib decodes for comparison (the same, or its clean original)
  // The complete list expected from our reader, in order; an empty list demands a load without
  // warnings.
  std::vector<std::string> warnings;
};

class ToolFiles : public ::testing::TestWithParam<ToolFile> {};

TEST_P(ToolFiles, DecodeAsGiflibDoes) {
  const ToolFile& f = GetParam();
  const testing::Oracle oracle = testing::giflibDecode(fixture(f.oracle));
  // Without a good decoding by giflib there is nothing to compare with, so this stops the test
  // instead of reporting differences that say nothing about our reader.
  ASSERT_TRUE(oracle.ok()) << "giflib cannot read " << f.oracle;

  GifImage gif;
  const Loaded loaded = loadBytes(gif, fixture(f.name));
  ASSERT_EQ(loaded.error, "");
  EXPECT_EQ(loaded.warnings, f.warnings);
  EXPECT_EQ(gif.Width(), oracle.screenWidth);
  EXPECT_EQ(gif.Height(), oracle.screenHeight);
  EXPECT_EQ(tableColors(gif.Header().GlobalColorTable()), oracle.globalTable);
  // Pictures are compared, not entries of gif.Images(): plain-text.gif also yields an entry that
  // holds a trailing comment and no picture, for which giflib has no image.
  const auto ours = testing::pictures(gif);
  // Has to be an ASSERT, since the loop indexes oracle.images with positions taken from ours.
  ASSERT_EQ(ours.size(), oracle.images.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    const testing::OracleImage& o = oracle.images[i];
    EXPECT_EQ(ours[i]->Left(), o.left);
    EXPECT_EQ(ours[i]->Top(), o.top);
    EXPECT_EQ(ours[i]->Width(), o.width);
    EXPECT_EQ(ours[i]->Height(), o.height);
    EXPECT_EQ(ours[i]->Interlaced(), o.interlaced);
    EXPECT_EQ(tableColors(ours[i]->LocalColorTable()), o.localTable);
    EXPECT_EQ(pixelsOf(*ours[i]), o.pixels);
  }
}

// The two signature variants and zero-bytes.gif are checked against giflib's decoding of
// im-global.gif, so they must give the same picture as that file. The other files serve as their
// own oracle. No entry allows a warning.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ToolFiles,
    ::testing::Values(ToolFile{"im-global.gif", "im-global.gif", {}},
                      ToolFile{"gs-interlaced.gif", "gs-interlaced.gif", {}},
                      ToolFile{"im-interlaced-4rows.gif", "im-interlaced-4rows.gif", {}},
                      ToolFile{"gs-transparent.gif", "gs-transparent.gif", {}},
                      ToolFile{"im-anim-local.gif", "im-anim-local.gif", {}},
                      ToolFile{"gs-comment.gif", "gs-comment.gif", {}},
                      ToolFile{"gs-appext.gif", "gs-appext.gif", {}},
                      ToolFile{"plain-text.gif", "plain-text.gif", {}},
                      ToolFile{"sig-lower.gif", "im-global.gif", {}},
                      ToolFile{"sig-mixed.gif", "im-global.gif", {}},
                      ToolFile{"zero-bytes.gif", "im-global.gif", {}},
                      ToolFile{"tiny-blocks.gif", "tiny-blocks.gif", {}},
                      ToolFile{"no-end-code.gif", "no-end-code.gif", {}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so the suffix
      // is dropped and dashes are replaced: "im-interlaced-4rows.gif" becomes
      // "im_interlaced_4rows". Two files that differ only in suffix, or in dash against
      // underscore, would clash.
      std::string n = info.param.name;
      n = n.substr(0, n.find('.'));
      std::replace(n.begin(), n.end(), '-', '_');
      return n;
    });

// --- what the tree keeps ----------------------------------------------------------------------

TEST(GifRead, ExtensionsAreKeptWithTheirImage) {
  GifImage gif;
  ASSERT_EQ(loadBytes(gif, fixture("plain-text.gif")).error, "");
  // The comment after the image opens a second entry: extensions, no picture.
  ASSERT_EQ(gif.Images().Count(), 2);
  // This reference and the extension pointers below point into the tree of gif, which must
  // therefore outlive them.
  const GifSubImage& first = *gif.Images().SubImages(0);
  // ImageMagick's graphic control block, then ours.
  ASSERT_EQ(first.Extensions().Count(), 2);
  EXPECT_NE(dynamic_cast<GifGraphicControlExtension*>(first.Extensions().Extensions(0)), nullptr);
  auto* text = dynamic_cast<GifTextExtension*>(first.Extensions().Extensions(1));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->BlockSize, 12);
  EXPECT_EQ(text->Left, 1);
  EXPECT_EQ(text->Top, 2);
  EXPECT_EQ(text->Width, 30);
  EXPECT_EQ(text->Height, 8);
  EXPECT_EQ(text->CellWidth, 6);
  EXPECT_EQ(text->CellHeight, 8);
  EXPECT_EQ(text->TextFGColorIndex, 1);
  EXPECT_EQ(text->TextBGColorIndex, 0);
  EXPECT_EQ(text->Text, GifText{"Hi"});  // cut at the sub-block's first zero byte

  const GifSubImage& trailing = *gif.Images().SubImages(1);
  // An entry without pixels is how the tree keeps extensions that no image follows; code that
  // walks Images() has to expect it.
  EXPECT_TRUE(trailing.Empty());
  ASSERT_EQ(trailing.Extensions().Count(), 1);
  auto* comment = dynamic_cast<GifCommentExtension*>(trailing.Extensions().Extensions(0));
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->Text, GifText{"trailing"});
}

TEST(GifRead, UnknownApplicationKeepsItsBlocks) {
  GifImage gif;
  ASSERT_EQ(loadBytes(gif, fixture("gs-appext.gif")).error, "");
  const GifExtensionList& ext = gif.Images().SubImages(0)->Extensions();
  ASSERT_EQ(ext.Count(), 1);
  auto* app = dynamic_cast<GifUnknownAppExtension*>(ext.Extensions(0));
  ASSERT_NE(app, nullptr);
  // The identifier is 11 bytes without a closing zero, 8 for the name and 3 for the code, so the
  // string is built from the iterator range.
  EXPECT_EQ(std::string(app->Ident.begin(), app->Ident.end()), "TAPESTRA1.0");
  std::string data;
  // Joining the blocks keeps the test independent of how the writing tool divided the data into
  // sub-blocks.
  for (const GifBlock& block : app->Blocks) data.append(block.Data.begin(), block.Data.end());
  EXPECT_EQ(data, "kept as blocks");
}

TEST(GifRead, GraphicControlMakesTheImageTransparent) {
  GifImage gif;
  ASSERT_EQ(loadBytes(gif, fixture("gs-transparent.gif")).error, "");
  const GifSubImage& s = *gif.Images().SubImages(0);
  ASSERT_NE(s.GraphicControlExtension(), nullptr);
  EXPECT_TRUE(s.Transparent());
  EXPECT_EQ(s.GraphicControlExtension()->TransparentColorIndex, 2);
  // The accessor returns the same object that sits in the extension list, not a copy, so a change
  // made through either one shows in both.
  EXPECT_EQ(s.GraphicControlExtension(), s.Extensions().Extensions(0));
}

// Application blocks by identifier and first sub-block length.
TEST(GifRead, ApplicationClassByIdentifier) {
  struct Case {
    const char* what;
    ByteVec block;
    const char* kind;  // "loop", "unknown"
    // Compared only when kind is "loop"; the other rows carry 0 as filler.
    int loopCount;
  };
  const ByteVec netscape{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  const ByteVec animexts{'A', 'N', 'I', 'M', 'E', 'X', 'T', 'S', '1', '.', '0'};
  // A loop block goes on with length 3, the byte 1, the count with its low byte first, and a
  // terminator: 0x34, 0x12 gives 0x1234. The last row has the loop identifier but a first
  // sub-block of 14 bytes, 11 plus three 9s, and is kept as unknown: identifier and length must
  // both match.
  const std::vector<Case> cases = {
      {"netscape", ByteVec{0x21, 0xFF, 11} + netscape + ByteVec{3, 1, 5, 0, 0}, "loop", 5},
      {"animexts", ByteVec{0x21, 0xFF, 11} + animexts + ByteVec{3, 1, 0x34, 0x12, 0}, "loop",
       0x1234},
      {"other id",
       ByteVec{0x21, 0xFF, 11, 'X', 'Y', 'Z', 'W', 'A', 'B', 'C', 'D', '1', '2', '3', 2, 7, 8, 0},
       "unknown", 0},
      {"10-byte id",
       ByteVec{0x21, 0xFF, 10, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', '1', '2', 2, 7, 8, 0},
       "unknown", 0},
      {"14-byte first block", ByteVec{0x21, 0xFF, 14} + netscape + ByteVec{9, 9, 9, 2, 7, 8, 0},
       "unknown", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GifImage gif;
    const Loaded loaded =
        loadBytes(gif, header(2, 2) + c.block + image(2, 2, {1, 2, 3, 0}) + kTrailer);
    ASSERT_EQ(loaded.error, "");
    EXPECT_TRUE(loaded.warnings.empty());
    ASSERT_EQ(gif.Images().Count(), 1);
    const GifSubImage& s = *gif.Images().SubImages(0);
    // The picture behind the block shows that the reader stopped exactly after the terminator; one
    // byte too many or too few would upset the image that follows.
    EXPECT_EQ(pixelsOf(s), (ByteVec{1, 2, 3, 0}));
    ASSERT_EQ(s.Extensions().Count(), 1);
    GifExtension* e = s.Extensions().Extensions(0);
    if (std::string(c.kind) == "loop") {
      auto* loop = dynamic_cast<GifAppExtNSLoop*>(e);
      ASSERT_NE(loop, nullptr);
      EXPECT_EQ(loop->LoopCount, c.loopCount);
    } else {
      auto* unknown = dynamic_cast<GifUnknownAppExtension*>(e);
      ASSERT_NE(unknown, nullptr);
      ASSERT_FALSE(unknown->Blocks.empty());
      // Looks at the last block only, so the test leaves open what is kept before it, such as the
      // three extra bytes of the 14-byte row.
      EXPECT_EQ(unknown->Blocks.back().Data, (ByteVec{7, 8}));
    }
  }
  // A 10-byte identifier takes the first data length byte as its 11th byte.
  GifImage gif;
  // Index 3 is the "10-byte id" row, so inserting a case before it means changing this number.
  loadBytes(gif, header(2, 2) + cases[3].block + image(2, 2, {1, 2, 3, 0}) + kTrailer);
  auto* unknown =
      dynamic_cast<GifUnknownAppExtension*>(gif.Images().SubImages(0)->Extensions().Extensions(0));
  ASSERT_NE(unknown, nullptr);
  // The 2 is the length byte of the sub-block {7, 8}. It fills Ident[10] and still counts as a
  // length, for the loop above found {7, 8} as the last block of this same case.
  EXPECT_EQ(unknown->Ident[10], 2);
}

TEST(GifRead, HeaderOnlyFileIsEmpty) {
  GifImage gif;
  // Just the 13 header bytes, with neither image nor trailer. The end of the file straight after
  // the header is accepted without even a warning.
  ByteVec file = header(12, 7, false);
  const Loaded loaded = loadBytes(gif, file);
  EXPECT_EQ(loaded.error, "");
  EXPECT_TRUE(loaded.warnings.empty());
  EXPECT_TRUE(gif.Empty());
  EXPECT_EQ(gif.Width(), 12);
  EXPECT_EQ(gif.Height(), 7);
  // Every header byte as read, the sort flag excepted.
  file = header(3, 4);
  // Bit 3 is the sort flag of the screen descriptor: 0x81 | 0x08 = 0x89. PackedFields keeps the
  // bit as read, but SortFlag of the table stays false.
  file[10] |= 0x08;
  file[11] = 9;
  file[12] = 49;
  ASSERT_EQ(loadBytes(gif, file).error, "");
  EXPECT_EQ(gif.Header().PackedFields, 0x89);
  EXPECT_EQ(gif.Header().BackgroundColorIndex, 9);
  EXPECT_EQ(gif.Header().PixelAspectRatio, 49);
  EXPECT_EQ(gif.Header().GlobalColorTable().EntryCount(), 4);
  EXPECT_FALSE(gif.Header().GlobalColorTable().SortFlag);
}

TEST(GifRead, InterlacedRowsArriveInFourPasses) {
  for (int h : {1, 2, 3, 4, 5, 9, 17}) {
    SCOPED_TRACE(h);
    // Row k of the data (in file order) is filled with k.
    ByteVec pixels;
    for (int k = 0; k < h; ++k) pixels.insert(pixels.end(), 3, std::uint8_t(k));
    // Code size 5 makes room for the row numbers up to 16. These exceed the four colours of
    // header(), yet the load succeeds: reading does not check pixels against the table.
    CodeWriter codes(5);
    codes.literals(pixels);
    codes.emit(codes.end());
    GifImage gif;
    ASSERT_EQ(
        loadBytes(gif, header(3, h) + descriptor(0, 0, 3, h, 0x40) + codes.data() + kTrailer).error,
        "");
    std::vector<int> order;
    // The passes start at rows 0, 4, 2 and 1 with steps of 8, 8, 4 and 2. For h = 5 this gives the
    // order 0, 4, 2, 1, 3. With h = 1 only the first pass has a row, and the others must add
    // nothing.
    for (int start : {0, 4, 2, 1})
      for (int y = start; y < h; y += (start == 0 ? 8 : start * 2)) order.push_back(y);
    const GifSubImage& s = *gif.Images().SubImages(0);
    // Rows are 3 pixels wide and stored in display order, so order[k] * 3 is the first pixel of
    // the row that was k-th in the file. For h = 5 and k = 3, that is Data()[3], the start of row
    // 1.
    for (int k = 0; k < h; ++k) EXPECT_EQ(s.Data()[order[std::size_t(k)] * 3], k) << "row " << k;
  }
}

// Oddities that are tolerated: the load goes on with a warning.
TEST(GifRead, WarningsAndWhatFollows) {
  const ByteVec pixels{1, 2, 3, 0};
  {
    SCOPED_TRACE("unknown block type: images so far are kept");
    GifImage gif;
    const Loaded l = loadBytes(
        gif, header(2, 2) + image(2, 2, pixels) + ByteVec{0x99} + image(2, 2, pixels) + kTrailer);
    EXPECT_EQ(l.error, "");
    // After the unknown byte the reader does not search for the next block: the second,
    // well-formed image is lost and the byte also counts as a bad trailer. Both are warnings, so
    // error stays empty.
    EXPECT_EQ(l.warnings,
              (std::vector<std::string>{"Unknown GIF block type", "Invalid Image trailer"}));
    EXPECT_EQ(gif.Images().Count(), 1);
  }
  {
    SCOPED_TRACE("invalid extension introducer: the descriptor is read from that byte");
    ByteVec desc = image(2, 2, pixels);
    // The bad byte replaces the separator and comes right after an extension. That position
    // matters: after an image, as in the block above, an unknown byte ends the reading instead.
    desc[0] = 0x55;
    GifImage gif;
    const Loaded l =
        loadBytes(gif, header(2, 2) + ByteVec{0x21, 0xFE, 1, 'c', 0} + desc + kTrailer);
    EXPECT_EQ(l.warnings, std::vector<std::string>{"Invalid extension introducer"});
    ASSERT_EQ(gif.Images().Count(), 1);
    EXPECT_EQ(gif.Images().SubImages(0)->ImageDescriptor.Separator, 0x55);
    EXPECT_EQ(pixelsOf(*gif.Images().SubImages(0)), pixels);
  }
  {
    SCOPED_TRACE("zero width: the image takes the logical screen's size");
    CodeWriter codes(2);
    // Twelve pixels for 4 x 3. The given height of 9 is dropped together with the zero width, so
    // data for nine rows would be the wrong amount.
    codes.literals(ByteVec(12, 3));
    codes.emit(codes.end());
    GifImage gif;
    const Loaded l =
        loadBytes(gif, header(4, 3) + descriptor(0, 0, 0, 9) + codes.data() + kTrailer);
    EXPECT_EQ(l.warnings, std::vector<std::string>{"Image exceeds Logical Screen size"});
    const GifSubImage& s = *gif.Images().SubImages(0);
    EXPECT_EQ(s.Width(), 4);
    EXPECT_EQ(s.Height(), 3);
    EXPECT_EQ(pixelsOf(s), ByteVec(12, 3));
  }
  {
    SCOPED_TRACE("a logical screen 0 wide: an interlaced image of 0 x 5 has no pixels");
    // The data is valid by itself: code size 2, then two bytes holding the 3-bit codes 4, 0, 5,
    // that is clear, one pixel, end. The image has room for no pixel at all, and interlacing must
    // cope with rows of width 0.
    ByteVec file = header(0, 5) + descriptor(0, 0, 0, 0, 0x40) + ByteVec{2, 2, 0x44, 0x01, 0};
    GifImage gif;
    const Loaded l = loadBytes(gif, file + kTrailer);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.warnings, std::vector<std::string>{"Image exceeds Logical Screen size"});
    ASSERT_EQ(gif.Images().Count(), 1);
    EXPECT_EQ(gif.Images().SubImages(0)->Height(), 5);
    EXPECT_TRUE(gif.Images().SubImages(0)->Empty());
  }
  {
    SCOPED_TRACE("a sub-block longer than the file: shortened, the pixels after it stay 0");
    ByteVec file = fixture("truncated.gif");
    GifImage gif;
    const Loaded l = loadBytes(gif, file);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.warnings, std::vector<std::string>{"Premature end of data"});
    GifImage whole;
    loadBytes(whole, fixture("im-global.gif"));
    const ByteVec got = pixelsOf(*gif.Images().SubImages(0));
    const ByteVec want = pixelsOf(*whole.Images().SubImages(0));
    // Needed before std::mismatch, which takes the length from got and would otherwise read past
    // the end of want.
    ASSERT_EQ(got.size(), want.size());
    // The pixels up to where the data was cut, then zeros.
    const auto cut = std::mismatch(got.begin(), got.end(), want.begin()).first;
    // More than a quarter of the picture must agree, so that a reader returning nothing but zeros
    // cannot pass.
    EXPECT_GT(cut - got.begin(), std::ptrdiff_t(want.size() / 4));
    EXPECT_TRUE(std::all_of(cut, got.end(), [](std::uint8_t v) { return v == 0; }));
  }
  {
    SCOPED_TRACE("codes asked for after the terminator");
    CodeWriter codes(2);
    codes.literals({1, 2});  // two pixels of four, then the terminator: no end code
    GifImage gif;
    const Loaded l =
        loadBytes(gif, header(2, 2) + descriptor(0, 0, 2, 2) + codes.data() + kTrailer);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(pixelsOf(*gif.Images().SubImages(0)), (ByteVec{1, 2, 0, 0}));
  }
}

// Refusals: the load fails with the message.
TEST(GifRead, ErrorsEndTheLoad) {
  const ByteVec img = image(2, 2, {1, 2, 3, 0});
  struct Case {
    const char* what;
    ByteVec file;
    const char* message;
  };
  // A complete header whose table is 12 bytes long; its case below drops the last two of them.
  const ByteVec shortTable = header(2, 2);
  // With a code size of 12 the clear code would be 1 << 12 = 4096, which does not fit into GIF's
  // widest code of 12 bits.
  ByteVec bigCode = header(2, 2) + descriptor(0, 0, 2, 2) + ByteVec{12, 1, 0, 0};
  // Where the file breaks off decides the message. Inside a block whose kind is known it is
  // "Premature end of data"; if the label, the application length or part of a 10-byte identifier
  // is missing, it is "Unknown extension type". The two loop cases are followed by a whole image,
  // so their failure comes from the bad bytes and not from a lack of data.
  const std::vector<Case> cases = {
      {"signature", ByteVec{'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0},
       "Invalid GIF signature"},
      {"short signature", ByteVec{'G', 'I', 'F', '8'}, "Premature end of data"},
      {"short screen descriptor", ByteVec{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1},
       "Premature end of data"},
      {"short global table", ByteVec(shortTable.begin(), shortTable.end() - 2),
       "Premature end of data"},
      {"short descriptor", header(2, 2) + ByteVec{0x2C, 0, 0, 0}, "Premature end of data"},
      {"short local table", header(2, 2) + descriptor(0, 0, 2, 2, 0x81) + ByteVec{1, 2, 3},
       "Premature end of data"},
      {"short graphic control", header(2, 2) + ByteVec{0x21, 0xF9, 4, 1}, "Premature end of data"},
      {"short plain text", header(2, 2) + ByteVec{0x21, 0x01, 12, 0, 0}, "Premature end of data"},
      {"short comment block", header(2, 2) + ByteVec{0x21, 0xFE, 5, 'a', 'b'},
       "Premature end of data"},
      {"short identifier", header(2, 2) + ByteVec{0x21, 0xFF, 11, 'N', 'E'},
       "Premature end of data"},
      {"short loop count",
       header(2, 2) +
           ByteVec{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 5},
       "Premature end of data"},
      {"label 0xF8", ByteVec(fixture("label-f8.gif")), "Unknown extension type"},
      {"no label", header(2, 2) + ByteVec{0x21}, "Unknown extension type"},
      {"no application length", header(2, 2) + ByteVec{0x21, 0xFF}, "Unknown extension type"},
      {"short 10-byte identifier", header(2, 2) + ByteVec{0x21, 0xFF, 10, 'A', 'B'},
       "Unknown extension type"},
      {"application block of 9",
       header(2, 2) + ByteVec{0x21, 0xFF, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0},
       "Unsupported Application Extension block size"},
      {"loop data not 3, 1",
       header(2, 2) + ByteVec{0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                              'E',  '2',  '.', '0', 4,   1,   5,   0,   0,   0} +
           img,
       "Invalid GIF data"},
      {"loop data without 0",
       header(2, 2) +
           ByteVec{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 5,
                   0, 7} +
           img,
       "Invalid GIF data"},
      {"circular table entry", ByteVec(fixture("circular.gif")), "Circular decoder table entry"},
      {"code size 12", bigCode, "LZW code size out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GifImage gif;
    EXPECT_EQ(loadBytes(gif, c.file).error, c.message);
  }
}

// Hostile sizes fail before the memory is taken.
TEST(GifRead, LimitsOnWhatIsKept) {
  {
    GifImage gif;
    // The file has under 40 bytes but claims 65535 * 65535, over four thousand million pixels. The
    // LZW part is only a code size and a terminator, so the refusal has to come from the
    // descriptor.
    const Loaded l =
        loadBytes(gif, header(2, 2) + descriptor(0, 0, 65535, 65535) + ByteVec{2, 0} + kTrailer);
    EXPECT_EQ(l.error, "Image too large: 65535 x 65535 pixels exceed the limit of 64 megapixels");
  }
  {
    // Seventeen 16-megapixel frames of a few bytes each.
    ByteVec file = header(4096, 4096);
    // Each frame stays below the 64-megapixel limit, so the total has to stop the load. At one
    // byte per pixel, 16 frames already make 16 * 16 MiB = 256 MiB, and the 17th goes beyond it.
    for (int i = 0; i < 17; ++i) {
      const ByteVec frame = descriptor(0, 0, 4096, 4096) + ByteVec{2, 0};
      file.insert(file.end(), frame.begin(), frame.end());
    }
    GifImage gif;
    EXPECT_EQ(loadBytes(gif, file + kTrailer).error,
              "GIF file too large: its images and blocks exceed the reader's limit of 256 MiB");
  }
  {
    // Three bytes per comment image; the per-block charge stops them long before memory does.
    ByteVec file = header(2, 2);
    // The file itself is only 900000 bytes. 256 MiB divided by 300000 is about 895, so the test
    // holds only while a block with no data is charged at least that much on average.
    for (int i = 0; i < 300000; ++i) file.insert(file.end(), {0x21, 0xFE, 0});
    GifImage gif;
    EXPECT_EQ(loadBytes(gif, file).error,
              "GIF file too large: its images and blocks exceed the reader's limit of 256 MiB");
  }
}

TEST(GifRead, LoadFromFileAndProgress) {
  GifImage gif;
  std::vector<std::pair<ProgressStage, int>> progress;
  gif.OnProgress = [&](const GifObject*, ProgressStage stage, int percent, bool,
                       const std::string& message) {
    EXPECT_EQ(message, "Loading...");
    progress.emplace_back(stage, percent);
  };
  gif.LoadFromFile(testing::fixturePath("im-anim-local.gif"));
  EXPECT_EQ(gif.Images().Count(), 3);
  // One report at the start, one after each of the three images, one at the end. An ASSERT,
  // because progress[3] is read below.
  ASSERT_EQ(progress.size(), 5u);
  EXPECT_EQ(progress.front(), std::make_pair(ProgressStage::Starting, 0));
  EXPECT_EQ(progress.back(), std::make_pair(ProgressStage::Ending, 100));
  EXPECT_EQ(progress[3].second, 99);  // after the last image, only the trailer is left
  // A file that cannot be opened raises an exception here, whereas loadBytes hands errors back as
  // text.
  EXPECT_THROW(gif.LoadFromFile(testing::fixturePath("no-such-file.gif")), StreamError);
}

}  // namespace
}  // namespace tapestra::gif
