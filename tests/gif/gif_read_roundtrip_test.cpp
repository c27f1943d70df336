// What our writer makes loads back as the same tree and pixels; giflib agrees on the pixels.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "gif/gif_image.h"
#include "gif_read_oracle.h"

namespace tapestra::gif {
namespace {

using testing::ByteVec;
using testing::pixelsOf;
using testing::tableColors;

ByteVec save(GifImage& gif) {
  MemoryStream out;
  gif.SaveToStream(out);
  return out.data();
}

TEST(GifReadRoundTrip, PagePicture) {
  // A 640 x 400 page of 16 colours in text-like runs, as the Save command writes it.
  Bitmap page(640, 400, PixelFormat::Device);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      // The cell value is constant within a block of 8 x 16 pixels and picks the ink's red, from 0
      // to 240 in steps of 16. At (10, 0) the cell is 31 and (70 + 31) % 11 is 2, so the pixel is
      // ink with red 31 % 16 * 16 = 240.
      const int cell = (x / 8) * 31 + (y / 16) * 17;
      const bool ink = ((x * 7 + y * 3 + cell) % 11) < 4;
      page.deviceRow(y)[x] = ink ? rgb(std::uint8_t(cell % 16 * 16), 170, 85) : kBlack;
    }
  GifImage written;
  written.Assign(page);
  const ByteVec file = save(written);

  GifImage read;
  const testing::Loaded loaded = testing::loadBytes(read, file);
  ASSERT_EQ(loaded.error, "");
  EXPECT_TRUE(loaded.warnings.empty());
  EXPECT_EQ(read.Width(), 640);
  EXPECT_EQ(read.Height(), 400);
  ASSERT_EQ(read.Images().Count(), 1);
  const GifSubImage& s = *read.Images().SubImages(0);
  const GifSubImage& w = *written.Images().SubImages(0);
  // A still picture needs no extension blocks, so none may appear after loading.
  EXPECT_EQ(s.Extensions().Count(), 0);
  // A GIF colour table holds a power of two entries, so a table of 5 colours takes 8 in the file.
  // The loaded table therefore has the padded size, and the loop at the end compares just the
  // entries the writer had.
  EXPECT_EQ(tableColors(s.LocalColorTable()).size(), std::size_t(1)
                                                         << w.LocalColorTable().BitsPerPixel());
  EXPECT_EQ(pixelsOf(s), pixelsOf(w));
  for (int i = 0; i < w.LocalColorTable().EntryCount(); ++i)
    EXPECT_EQ(s.LocalColorTable().Colors(i), w.LocalColorTable().Colors(i));
}

// Random pixels at every colour depth, with and without interlacing, several frames.
TEST(GifReadRoundTrip, RandomFramesAtEveryDepth) {
  // The fixed seed gives the same frames on each run, so a failure can be repeated.
  std::mt19937 rng(42);
  for (int bits = 1; bits <= 8; ++bits) {
    SCOPED_TRACE("bits " + std::to_string(bits));
    GifImage gif;
    // The table gets all 1 << bits entries, so every index drawn below has a colour.
    for (int i = 0; i < (1 << bits); ++i)
      gif.Header().GlobalColorTable().Add(rgb(std::uint8_t(i), std::uint8_t(255 - i), 7));
    for (int f = 0; f < 3; ++f) {
      auto image = std::make_unique<GifSubImage>(&gif);
      // The three frames measure 17 x 9, 57 x 32 and 97 x 55 pixels. The differing offsets and
      // sizes expose a reader that mixes up frames, and only the middle one is interlaced.
      image->ImageDescriptor.Left = std::uint16_t(f * 3);
      image->ImageDescriptor.Top = std::uint16_t(f);
      image->ImageDescriptor.Width = std::uint16_t(17 + 40 * f);
      image->ImageDescriptor.Height = std::uint16_t(9 + 23 * f);
      image->SetInterlaced(f == 1);
      image->NewImage();
      // Runs of random length: long strings in the table as well as short ones.
      std::uniform_int_distribution<int> colour(0, (1 << bits) - 1), run(1, 40);
      // The inner loop advances p. It also stops at the end of the data, so the last run is cut
      // short instead of writing past the buffer.
      for (std::size_t p = 0; p < image->DataSize();) {
        const int v = colour(rng);
        for (int n = run(rng); n > 0 && p < image->DataSize(); --n)
          image->Data()[p++] = std::uint8_t(v);
      }
      gif.Add(std::move(image));
    }
    const ByteVec file = save(gif);
    GifImage read;
    ASSERT_EQ(testing::loadBytes(read, file).error, "");
    ASSERT_EQ(read.Images().Count(), 3);
    const testing::Oracle oracle = testing::giflibDecode(file);
    ASSERT_TRUE(oracle.ok());
    for (int f = 0; f < 3; ++f) {
      const GifSubImage& a = *gif.Images().SubImages(f);
      const GifSubImage& b = *read.Images().SubImages(f);
      EXPECT_EQ(b.Left(), a.Left());
      EXPECT_EQ(b.Top(), a.Top());
      EXPECT_EQ(b.Interlaced(), f == 1);
      EXPECT_EQ(pixelsOf(b), pixelsOf(a));
      // Comparing with giflib as well catches a mistake that our writer and reader share, which
      // would cancel out in the comparison above.
      EXPECT_EQ(pixelsOf(b), oracle.images[std::size_t(f)].pixels);
    }
  }
}

// One image with a block of every kind, in an order the reader must keep.
void addEveryExtensionKind(GifImage& gif) {
  gif.Assign(Bitmap(3, 2, PixelFormat::Device));
  GifSubImage* image = gif.Images().SubImages(0);
  auto gce = std::make_unique<GifGraphicControlExtension>(image);
  // 0x09 is binary 1001: disposal method 2 in the bits from 2 up, and the transparency flag in bit
  // 0.
  gce->PackedFields = 0x09;
  gce->DelayTime = 250;
  gce->TransparentColorIndex = 0;
  auto text = std::make_unique<GifTextExtension>(image);
  text->Left = 1;
  // 300 doesn't fit in one byte, so both bytes of the field have to survive.
  text->Width = 300;
  text->CellWidth = 8;
  text->TextFGColorIndex = 1;
  // The second line is longer than the 255 bytes a sub-block can hold, which forces the writer to
  // split it.
  text->Text = {"one", std::string(300, 'x')};
  auto comment = std::make_unique<GifCommentExtension>(image);
  comment->Text = {"a", "b"};
  auto loop = std::make_unique<GifAppExtNSLoop>(image);
  loop->LoopCount = 7;
  auto app = std::make_unique<GifUnknownAppExtension>(image);
  app->SetIdent("TAPESTRA", "1.0");
  app->Blocks.emplace_back(ByteVec{1, 2, 3});
  // 255 bytes is the largest sub-block, the limit that still needs no split.
  app->Blocks.emplace_back(ByteVec(255, 9));
  // The order of these calls, not the order of construction above, fixes the positions 0 to 4 that
  // the tests look up. Each block belongs to the list once it is moved in.
  image->Extensions().Add(std::move(loop));
  image->Extensions().Add(std::move(gce));
  image->Extensions().Add(std::move(text));
  image->Extensions().Add(std::move(comment));
  image->Extensions().Add(std::move(app));
}

TEST(GifReadRoundTrip, EveryExtensionKind) {
  GifImage gif;
  addEveryExtensionKind(gif);
  GifApplicationRec ident{};
  // The identifier is eight name characters and three version characters with no terminating zero,
  // so exactly ident.size() bytes are copied.
  std::memcpy(ident.data(), "TAPESTRA1.0", ident.size());

  GifImage read;
  ASSERT_EQ(testing::loadBytes(read, save(gif)).error, "");
  ASSERT_EQ(read.Images().Count(), 1);
  const GifExtensionList& e = read.Images().SubImages(0)->Extensions();
  ASSERT_EQ(e.Count(), 5);
  auto* rl = dynamic_cast<GifAppExtNSLoop*>(e.Extensions(0));
  auto* rg = dynamic_cast<GifGraphicControlExtension*>(e.Extensions(1));
  auto* rt = dynamic_cast<GifTextExtension*>(e.Extensions(2));
  auto* rc = dynamic_cast<GifCommentExtension*>(e.Extensions(3));
  auto* ra = dynamic_cast<GifUnknownAppExtension*>(e.Extensions(4));
  // A block that came back as another class gives a null pointer; stopping here keeps the checks
  // below from dereferencing it.
  ASSERT_TRUE(rl && rg && rt && rc && ra);
  EXPECT_EQ(rl->LoopCount, 7);
  EXPECT_EQ(rg->PackedFields, 0x09);
  EXPECT_EQ(rg->DelayTime, 250);
  // Loading must restore the image's transparent mark from bit 0 of PackedFields, and the image
  // must refer to the very control block in its list.
  EXPECT_TRUE(read.Images().SubImages(0)->Transparent());
  EXPECT_EQ(read.Images().SubImages(0)->GraphicControlExtension(), rg);
  EXPECT_EQ(rt->Width, 300);
  EXPECT_EQ(rt->CellWidth, 8);
  EXPECT_EQ(rt->TextFGColorIndex, 1);
  // A line longer than a sub-block comes back as one line per sub-block.
  EXPECT_EQ(rt->Text, (GifText{"one", std::string(255, 'x'), std::string(45, 'x')}));
  EXPECT_EQ(rc->Text, (GifText{"a", "b"}));
  ASSERT_EQ(ra->Blocks.size(), 2u);
  EXPECT_EQ(ra->Ident, ident);
  EXPECT_EQ(ra->Blocks[0].Data, (ByteVec{1, 2, 3}));
  EXPECT_EQ(ra->Blocks[1].Data, ByteVec(255, 9));
}

TEST(GifReadRoundTrip, CopiedTreeWritesTheSameBytesAndOwnsItsBlocks) {
  // The original lives on the heap so that it can be destroyed before the copy is used. Its bytes
  // are saved first, for comparison afterwards.
  auto original = std::make_unique<GifImage>();
  addEveryExtensionKind(*original);
  GifSubImage* source = original->Images().SubImages(0);
  // A block no class reads back as itself: the base application block.
  auto plain = std::make_unique<GifApplicationExtension>(source);
  plain->SetIdent("PLAINAPP", "2.5");
  source->Extensions().Add(std::move(plain));
  const ByteVec bytes = save(*original);

  GifImage copy;
  copy.Assign(static_cast<const GifImage&>(*original));
  original.reset();  // nothing of the copy may point into the original
  EXPECT_EQ(save(copy), bytes);
  const GifSubImage* image = copy.Images().SubImages(0);
  const GifExtensionList& e = image->Extensions();
  ASSERT_EQ(e.Count(), 6);
  for (int i = 0; i < e.Count(); ++i) {
    // Each copied block must point back to the copy's image and tree; a pointer carried over
    // unchanged would refer to the destroyed original.
    EXPECT_EQ(e.Extensions(i)->SubImage(), image) << i;
    EXPECT_EQ(e.Extensions(i)->Image(), &copy) << i;
  }
  // The control block is at position 1 because the loop block was added first. The image's
  // shortcut to it must lead to the copied block.
  EXPECT_EQ(image->GraphicControlExtension(), e.Extensions(1));
}

}  // namespace
}  // namespace tapestra::gif
