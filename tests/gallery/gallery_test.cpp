// The gallery without a window: listing a folder and a pack, thumbnails made by the workers and
// kept in the cache, and the private copy of a chosen pack member.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "batch/pack_reader.h"
#include "gallery/gallery_items.h"
#include "gallery/private_copy.h"
#include "gallery/thumbnail_loader.h"
#include "platform/bitmap_font_painter.h"
#include "platform/bmp.h"
#include "platform/font_lookup.h"
#include "platform/png_file.h"
#include "platform/same_colours.h"
#include "session/scene.h"

namespace tapestra::gallery {
namespace {

using tapestra::testing::sameColours;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The path joins the process id, the name of the running test and `what`, so test processes
// running side by side get different folders. A test that holds two of these at once must give
// them different `what` values, as the cache test does with "cache". It must be built inside a
// running test, because current_test_info() is null outside one.
struct TempDir {
  fs::path path;
  explicit TempDir(const std::string& what = "files")
      : path(fs::temp_directory_path() /
             ("tapestra-gallery-test-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + what)) {
    // Clears what a run that ended before its destructor may have left under the same name; stale
    // files would change the listings and byte sums. A missing path is no error here.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// The temporary stream is closed at the end of the statement, so the bytes can be read back by the
// next one. An existing file is emptied first, which the test with damaged cache files relies on.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, without an error.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Cuts or pads to exactly `width`: field("group", 20) gives five letters and fifteen spaces. The
// fields after it in the record are found by their offset, so no field may be shorter or longer.
std::string field(const std::string& text, std::size_t width) {
  std::string f = text.substr(0, width);
  f.resize(width, ' ');
  return f;
}

// Art followed by a metadata record with the given title and author.
std::string withSauce(const std::string& art, const std::string& title, const std::string& author) {
  // The pieces must add up to 128 bytes: 7 + 35 + 20 + 20 + 8 = 90 here, then 4 for the size, 2
  // for the types, 8 zeros, 2 for comments and flags, and 22 zeros.
  std::string r =
      "SAUCE00" + field(title, 35) + field(author, 20) + field("group", 20) + "19960601";
  // The size counts the art alone, without the 0x1A byte and the record, and goes in with the
  // lowest byte first: 300 becomes 2C 01 00 00.
  const std::uint32_t size = std::uint32_t(art.size());
  for (int i = 0; i < 4; ++i) r += char((size >> (8 * i)) & 0xFF);
  r += char(1);  // character
  r += char(1);  // ANSi
  r += std::string(8, '\0');
  r += char(0);  // comments
  r += char(0);  // flags
  r += std::string(22, '\0');
  return art + "\x1a" + r;
}

// A red letter must stay in the top left cell, because the thumbnail test checks that the pixel at
// (1, 1) is not black.
const std::string kRedArt = "\x1b[1;31mHello\x1b[0m \x1b[44m  blue  \x1b[0m\r\n";

// Each call builds a new painter. The second loader in the cache test still finds the pictures of
// the first, so the settings key must not depend on which painter object is used.
std::shared_ptr<const GlyphPainter> tinyPainter() {
  return std::make_shared<BitmapFontPainter>(loadBitmapFont("tiny"));
}

RenderSettings tinySettings() {
  RenderSettings s;
  s.painter = tinyPainter();
  s.box = {160, 100};
  return s;
}

// Every result of one loader, by row.
struct Collected {
  // Results come from several worker threads, so writes to byRow take this lock. The tests read
  // byRow without it, after wait() has returned and the loader's block has closed.
  std::mutex m;
  std::map<std::size_t, ThumbnailResult> byRow;
  // The returned function keeps a pointer to this object, so a Collected has to be declared before
  // the loader that uses it and outlive it.
  ThumbnailLoader::Ready callback() {
    return [this](ThumbnailResult r) {
      std::lock_guard lock(m);
      // std::move is just a cast, so r.row is still intact when it picks the slot. A second result
      // for a row would replace the first, which means byRow.size() counts distinct rows, not
      // calls.
      byRow[r.row] = std::move(r);
    };
  }
};

// A folder: art in three name forms, one with a record, a file too large to take, and what a
// gallery of that folder must not show (other names, a subfolder's art).
struct FolderFixture {
  TempDir dir;
  FolderFixture() {
    writeFile(dir / "a.ans", withSauce(kRedArt, "Red Letters", "Some Artist"));
    writeFile(dir / "b.ASC", "plain ascii art\r\n");
    writeFile(dir / "notes.txt", "not art\n");
    fs::create_directories(dir.path / "sub");
    writeFile(dir / "sub/c.ans", kRedArt);
    // Sparse: larger than any file a gallery reads, without filling the disk.
    { std::ofstream(dir / "huge.nfo"); }
    // resize_file works on an existing file, so the braces above create and close it first. 65 <<
    // 20 is 68,157,440 bytes.
    fs::resize_file(dir / "huge.nfo", (65LL << 20));
  }
};

// Also fixes that the oversized file is listed without any listing error; its refusal comes later,
// from the thumbnail stage.
TEST(Gallery, FolderListingTakesTheFolderArtOnly) {
  FolderFixture f;
  const Listing l = listFolder(f.dir.path.string());
  EXPECT_TRUE(l.error.empty()) << l.error;
  std::vector<std::string> names;
  for (const Item& i : l.items) {
    names.push_back(i.name);
    EXPECT_FALSE(i.isMember());
    EXPECT_EQ(i.source, f.dir / i.name);
  }
  // The comparison includes the order. The next test counts on it when it takes rows 0, 1 and 2
  // for these three files.
  EXPECT_EQ(names, (std::vector<std::string>{"a.ans", "b.ASC", "huge.nfo"}));
  EXPECT_FALSE(listFolder(f.dir / "missing").error.empty());
}

// The thumbnail is the single-file command's page picture shrunk into the box; titles come from
// the record; the file too large gets no picture and its reason. A second opening takes every
// picture from the cache; a damaged cache file is rendered and written again.
TEST(Gallery, ThumbnailsArriveAndTheCacheServesTheSecondOpening) {
  FolderFixture f;
  TempDir cacheDir("cache");
  const Listing l = listFolder(f.dir.path.string());
  const ThumbnailCache cache(cacheDir.path.string());

  Collected first;
  {
    ThumbnailLoader loader(l.items, tinySettings(), cache, first.callback(), 2);
    loader.wait();
    // Three items but two pictures: the oversized file counts neither as rendered nor as cached,
    // though its result is still delivered, as the row count below shows.
    EXPECT_EQ(loader.rendered(), 2);
    EXPECT_EQ(loader.cached(), 0);
  }
  // Stops the test here if a row is absent, since byRow[...] would otherwise insert an empty
  // result and the checks below would examine that.
  ASSERT_EQ(first.byRow.size(), 3u);
  // `a` is used until the end of the test. A std::map does not move its elements on insertion, so
  // the reference stays valid.
  const ThumbnailResult& a = first.byRow[0];
  EXPECT_EQ(a.title, "Red Letters");
  EXPECT_EQ(a.author, "Some Artist");
  EXPECT_TRUE(a.error.empty()) << a.error;
  EXPECT_EQ(first.byRow[1].title, "");
  const ThumbnailResult& huge = first.byRow[2];
  EXPECT_TRUE(huge.picture.empty());
  EXPECT_NE(huge.error.find("larger than"), std::string::npos) << huge.error;

  // The same picture as `play --bmp` with the same font, shrunk.
  const std::string bmp = cacheDir / "a.bmp";
  const std::string cmd = std::string(TAPESTRA_CLI) + " play --font tiny " + (f.dir / "a.ans") +
                          " --bmp " + bmp + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const Bitmap page = readBmpFile(bmp);
  EXPECT_EQ(page.size(), tinySettings().pageSize());
  // Works out the expected size independently from the real page, with the same 160 by 100 box as
  // in tinySettings(); change both together.
  const Size size = fitInBox(page.size(), {160, 100});
  EXPECT_EQ(size, tinySettings().thumbnailSize());
  EXPECT_TRUE(sameColours(a.picture, shrink(page, size)));
  // Two blank pictures would also compare equal, so this makes sure that something was drawn.
  EXPECT_NE(colorOnly(a.picture.pixel(1, 1)), kBlack);  // the red letters at the top left

  Collected second;
  {
    ThumbnailLoader loader(l.items, tinySettings(), cache, second.callback(), 2);
    loader.wait();
    EXPECT_EQ(loader.rendered(), 0);
    EXPECT_EQ(loader.cached(), 2);
  }
  EXPECT_TRUE(second.byRow[0].fromCache);
  EXPECT_TRUE(sameColours(second.byRow[0].picture, a.picture));
  // The title has to arrive on a cache hit too, when nothing is rendered.
  EXPECT_EQ(second.byRow[0].title, "Red Letters");

  // Another font size is another key.
  RenderSettings bigger = tinySettings();
  bigger.cell = Size{6, 12};
  EXPECT_NE(bigger.key(), tinySettings().key());

  // Every cache file damaged: ignored, rendered, written again.
  int damaged = 0;
  for (const auto& e : fs::directory_iterator(cacheDir.path)) {
    // The folder also holds a.bmp from the command above, which must be left out of the count.
    if (e.path().extension() != ".png") continue;
    writeFile(e.path().string(), "not a picture");
    ++damaged;
  }
  // One file for each of the two pictures and none for the oversized file. It also proves that the
  // loop found something to damage.
  EXPECT_EQ(damaged, 2);
  Collected third;
  {
    // A single worker this time; the counts and pictures must not depend on how many there are.
    ThumbnailLoader loader(l.items, tinySettings(), cache, third.callback(), 1);
    loader.wait();
    EXPECT_EQ(loader.rendered(), 2);
  }
  EXPECT_TRUE(sameColours(third.byRow[0].picture, a.picture));
  for (const auto& e : fs::directory_iterator(cacheDir.path)) {
    if (e.path().extension() != ".png") continue;
    // The bytes "not a picture" could not be decoded, so reading the right size back shows that
    // the files were replaced.
    EXPECT_EQ(readPngFile(e.path().string()).size(), size);
  }
}

// A file gone between the listing and its thumbnail, and one that is no file to play: each gets
// no picture and the reason.
TEST(Gallery, FilesThatCannotBePlayedGetTheirReason) {
  TempDir dir;
  writeFile(dir / "gone.ans", kRedArt);
  fs::create_directories(dir.path / "folder.ans");
  std::vector<Item> items = listFolder(dir.path.string()).items;
  // The directory folder.ans is skipped by the listing in spite of its name, so its item is built
  // by hand below to get it as far as the loader.
  ASSERT_EQ(items.size(), 1u);
  fs::remove(dir / "gone.ans");
  Item folder;
  folder.name = "folder.ans";
  folder.source = dir / "folder.ans";
  items.push_back(folder);
  Collected got;
  {
    ThumbnailLoader loader(items, tinySettings(), ThumbnailCache(""), got.callback(), 2);
    loader.wait();
  }
  ASSERT_EQ(got.byRow.size(), 2u);
  for (auto& [row, r] : got.byRow) {
    EXPECT_TRUE(r.picture.empty()) << row;
    EXPECT_FALSE(r.error.empty()) << row;
  }
}

// Scene thumbnails: the top of the canvas picture in the thumbnail's shape (black below a short
// piece), each pixel the mean of those it covers, the same as shrink() of that crop; a piece whose
// record asks for 100 columns keeps its width. Their keys never meet the page thumbnails'.
TEST(Gallery, SceneThumbnailsShrinkTheTopOfTheCanvasPicture) {
  TempDir dir;
  std::string wideArt = "\x1b[44m" + std::string(100, 'W') + "\x1b[0m";
  for (int i = 0; i < 40; ++i) wideArt += "\x1b[3" + std::to_string(1 + i % 7) + "mrow\r\n";
  std::string wide = withSauce(wideArt, "wide", "me");
  wide[wideArt.size() + 1 + 96] = char(100);  // TInfo1: the width in columns
  std::string longArt;
  for (int i = 0; i < 200; ++i)
    longArt += "\x1b[3" + std::to_string(i % 8) + ";4" + std::to_string(7 - i % 8) + "mrow " +
               std::to_string(i) + "\r\n";
  const std::pair<const char*, std::string> cases[] = {
      {"short.ans", kRedArt}, {"long.ans", longArt}, {"wide.ans", wide}};
  RenderSettings settings;
  settings.scene = true;
  const Size size = settings.thumbnailSize();
  ASSERT_EQ(size, (Size{160, 100}));
  for (const auto& [name, art] : cases) {
    writeFile(dir / name, art);
    session::SceneBuilder scene(dir / name, session::SceneOptions());
    scene.finish();
    canvas::CanvasRaster raster(scene.canvas(), scene.font(), scene.rasterOptions(1));
    Bitmap crop(raster.width(), raster.width() * size.height / size.width);
    std::vector<std::uint8_t> rgbRow(std::size_t(raster.width()) * 3);
    for (int y = 0; y < crop.height(); ++y) {
      Color* row = crop.deviceRow(y);
      if (y >= raster.height()) {
        std::fill_n(row, crop.width(), kBlack);
        continue;
      }
      raster.rgbRow(y, rgbRow.data());
      for (int x = 0; x < crop.width(); ++x)
        row[x] = rgb(rgbRow[3 * x], rgbRow[3 * x + 1], rgbRow[3 * x + 2]);
    }
    const Thumbnail t = renderThumbnail(dir / name, settings);
    EXPECT_EQ(t.error, "") << name;
    EXPECT_TRUE(sameColours(t.picture, shrink(crop, size))) << name;
    EXPECT_EQ(raster.width(), art == wide ? 800 : 640) << name;
  }
  // The art is read only until it draws below the thumbnail's part: what comes after (here a
  // row past the canvas's limit) does not matter.
  ASSERT_GT(longArt.size(), 3000u);  // past the first piece read
  writeFile(dir / "far.ans", longArt + longArt + "\x1b[2000000BX");
  const Thumbnail far = renderThumbnail(dir / "far.ans", settings);
  EXPECT_EQ(far.error, "");
  EXPECT_TRUE(sameColours(far.picture, renderThumbnail(dir / "long.ans", settings).picture));

  RenderSettings pages = tinySettings();
  EXPECT_NE(pages.key(), settings.key());
  pages.scene = true;
  EXPECT_EQ(pages.key(), settings.key());  // the window's font and cell do not matter to it
}

// The formats the page cannot draw get their canvas picture in either view, and the reason when
// they are broken.
TEST(Gallery, OtherFormatsAreDrawnFromTheCanvas) {
  TempDir dir;
  std::string pairs;
  for (int i = 0; i < 160 * 3; ++i) pairs += {char(0xB0 + i % 3), char(i % 256)};
  writeFile(dir / "screen.bin", pairs);
  writeFile(dir / "broken.xb", std::string("XBIN\x1a\xff\xff\x01\x00\x10\x00", 11));
  const RenderSettings pages = tinySettings();
  const Thumbnail t = renderThumbnail(dir / "screen.bin", pages);
  EXPECT_EQ(t.error, "");
  EXPECT_TRUE(
      sameColours(t.picture, sceneThumbnail(dir / "screen.bin", false, pages.thumbnailSize())));
  const Thumbnail broken = renderThumbnail(dir / "broken.xb", pages);
  EXPECT_TRUE(broken.picture.empty());
  EXPECT_NE(broken.error.find("width of 65535"), std::string::npos) << broken.error;
}

TEST(Gallery, CacheStaysUnderItsLimit) {
  TempDir dir;
  const ThumbnailCache cache(dir.path.string(), 4000);
  // The channels vary in different ways to keep the PNG files large. With a plain fill, eight
  // pictures might fit under the 4000 bytes and leave trim() nothing to remove.
  Bitmap noise(60, 60);
  for (int i = 0; i < 8; ++i) {
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x)
        noise.setPixel(x, y,
                       rgb(std::uint8_t(x * 7 + i), std::uint8_t(y * 13), std::uint8_t(x * y)));
    // The one content byte differs from picture to picture, so the eight are stored under eight
    // keys and do not overwrite one another.
    cache.store(cacheKey(Bytes{std::uint8_t(i)}, "k"), noise);
  }
  EXPECT_GT(cache.trim(), 0);
  std::uintmax_t total = 0;
  for (const auto& e : fs::directory_iterator(dir.path)) total += e.file_size();
  // Trimming goes below the limit itself: at most 3000 of the 4000 bytes remain, which leaves room
  // for new files before the limit is reached again.
  EXPECT_LE(total, 3000u);
  EXPECT_EQ(cacheKey(Bytes{1, 2}, "k").size(), 32u);
  // Both the content and the settings text enter the key; changing either one alone must give
  // another key.
  EXPECT_NE(cacheKey(Bytes{1, 2}, "k"), cacheKey(Bytes{1, 2}, "l"));
  EXPECT_NE(cacheKey(Bytes{1, 2}, "k"), cacheKey(Bytes{1, 3}, "k"));
  // Read from a stream, the same key; more than the limit is refused.
  const Bytes bytes(200000, 7);
  MemoryStream in(bytes);
  EXPECT_EQ(cacheKey(in, "k", 200000), cacheKey(bytes, "k"));
  // The first stream has been read to its end, so a new one is needed. The limit is inclusive:
  // 200,000 bytes pass with a limit of 200,000 and throw with 199,999.
  MemoryStream again(bytes);
  EXPECT_THROW(cacheKey(again, "k", 199999), StreamError);
}

TEST(Gallery, CacheFolderFollowsTheEnvironment) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // The values are copied before the first setenv, which may invalidate the pointers from getenv.
  // Afterwards the pointers serve just to tell whether a variable was set.
  const std::string savedXdg = xdg ? xdg : "", savedHome = home ? home : "";
  ::setenv("XDG_CACHE_HOME", "/x/cache", 1);
  EXPECT_EQ(defaultCacheFolder(), "/x/cache/tapestra/thumbnails");
  ::setenv("XDG_CACHE_HOME", "relative", 1);
  ::setenv("HOME", "/home/u", 1);
  // A relative XDG_CACHE_HOME is ignored, and the folder is built from HOME instead.
  EXPECT_EQ(defaultCacheFolder(), "/home/u/.cache/tapestra/thumbnails");
  // A variable that was not set is removed again, not left empty, so later tests in this process
  // see the environment as it was.
  xdg ? ::setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
  home ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

const std::string kPacks = std::string(TAPESTRA_TEST_DATA) + "/packs/";
// What ART.ANS in good.zip must unpack to. The private copy test compares it byte for byte, so it
// has to change together with that pack.
const std::string kPackArt = "pack art \x1b[1;31mred\x1b[0m\r\n";

TEST(Gallery, PackMembersAreListedAsTheBatchTakesThem) {
  const Listing good = listPack(kPacks + "good.zip");
  EXPECT_TRUE(good.error.empty()) << good.error;
  std::vector<std::string> names;
  for (const Item& i : good.items) {
    names.push_back(i.name);
    EXPECT_TRUE(i.isMember());
    EXPECT_TRUE(i.refusal.empty());
  }
  // Unlike a folder listing, a pack listing includes members in subfolders, and this order is not
  // alphabetical. The private copy tests take items 0 and 1 by this position.
  EXPECT_EQ(names, (std::vector<std::string>{"ART.ANS", "sub/two.ans", "FILE_ID.DIZ"}));

  // Hostile names and sizes are refused with their reasons and shown as placeholders.
  const Listing hostile = listPack(kPacks + "hostile.zip");
  int refused = 0, taken = 0;
  // The conditional yields the counter itself, so ++ raises whichever one was picked.
  for (const Item& i : hostile.items) (i.refusal.empty() ? taken : refused)++;
  EXPECT_EQ(taken, 2);  // ok.ans, after.ans
  EXPECT_GE(refused, 5);

  EXPECT_FALSE(listPack(kPacks + "garbage.zip").error.empty());
  const Listing corrupt = listPack(kPacks + "corrupt.zip");
  EXPECT_FALSE(corrupt.error.empty());
  // A damaged pack gives both an error and the members read before the damage, so callers cannot
  // take an error to mean an empty list.
  ASSERT_FALSE(corrupt.items.empty());
  EXPECT_EQ(corrupt.items[0].name, "first.ans");
  EXPECT_FALSE(listPack(kPacks + "make-packs").error.empty());  // not named as a pack
}

// One pass over a pack copies what copying each member on its own copies; a damaged pack gives
// its reason to every member past the damage.
TEST(Gallery, MembersCopiedInOnePassEqualSingleCopies) {
  TempDir dir;
  for (const char* pack : {"good.zip", "hostile.zip", "corrupt.zip"}) {
    const Listing l = listPack(kPacks + pack);
    std::vector<batch::WantedMember> wanted;
    for (const Item& i : l.items)
      if (i.isMember()) wanted.push_back({i.memberIndex, i.member});
    ASSERT_FALSE(wanted.empty()) << pack;
    // The starting text is not empty, so a member the pass does not report counts as failed and
    // shows up as a difference if its single copy works.
    std::vector<std::string> errors(wanted.size(), "not told");
    // Both callbacks get k, the position in `wanted`, not the member's index in the pack. The
    // first names the target file; the second takes the outcome, where an empty error means
    // success.
    batch::extractMembers(
        kPacks + pack, wanted, batch::kDefaultMaxMemberBytes,
        [&](std::size_t k) { return dir / ("pass" + std::to_string(k)); },
        [&](std::size_t k, const std::string& error) {
          errors[k] = error;
          return true;
        });
    for (std::size_t k = 0; k < wanted.size(); ++k) {
      const std::string single = dir / ("single" + std::to_string(k));
      std::string singleError;
      try {
        batch::extractMember(kPacks + pack, wanted[k].index, wanted[k].name, single,
                             batch::kDefaultMaxMemberBytes);
      } catch (const batch::PackError& e) {
        singleError = e.what();
      }
      // Compares whether each way failed, not the wording of the two errors.
      EXPECT_EQ(errors[k].empty(), singleError.empty()) << pack << " " << wanted[k].name;
      if (errors[k].empty() && singleError.empty()) {
        EXPECT_EQ(readFile(dir / ("pass" + std::to_string(k))), readFile(single));
      }
    }
  }
}

TEST(Gallery, PackThumbnailsArriveAndHostileMembersGetTheirReason) {
  TempDir cacheDir("cache");
  for (const char* pack : {"good.zip", "hostile.zip", "corrupt.zip"}) {
    const Listing l = listPack(kPacks + pack);
    Collected got;
    {
      ThumbnailLoader loader(l.items, tinySettings(), ThumbnailCache(cacheDir.path.string()),
                             got.callback(), 3);
      loader.wait();
    }
    // Refused and damaged members must get a result too, one for each row.
    ASSERT_EQ(got.byRow.size(), l.items.size()) << pack;
    for (std::size_t row = 0; row < l.items.size(); ++row) {
      const ThumbnailResult& r = got.byRow[row];
      if (!l.items[row].refusal.empty()) {
        EXPECT_TRUE(r.picture.empty());
        // The reason from the listing is passed on word for word.
        EXPECT_EQ(r.error, l.items[row].refusal);
      } else if (r.error.empty()) {
        EXPECT_EQ(r.picture.size(), tinySettings().thumbnailSize()) << l.items[row].name;
      }
    }
    // The loop above accepts an error on a member that was not refused, as a damaged pack can give
    // one. The good pack must have none.
    if (std::string(pack) == "good.zip") {
      for (const auto& [row, r] : got.byRow) EXPECT_TRUE(r.error.empty()) << r.error;
    }
  }
}

TEST(Gallery, ChosenMemberIsAPrivateCopyRemovedByTheNext) {
  const Listing l = listPack(kPacks + "good.zip");
  // Declared outside the block so that the folder can be checked after the ChosenMember has been
  // destroyed.
  std::string firstPath, folder;
  {
    ChosenMember chosen;
    firstPath = chosen.copy(l.items[0]);
    EXPECT_EQ(fs::path(firstPath).filename(), "ART.ANS");
    EXPECT_EQ(readFile(firstPath), kPackArt);
    EXPECT_TRUE(chosen.holds(firstPath));
    struct stat st {};
    ASSERT_EQ(::stat(firstPath.c_str(), &st), 0);
    // The mask leaves the permission bits: the file can be read and written by its owner alone,
    // and its folder below is closed to everyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    folder = fs::path(firstPath).parent_path().string();
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string second = chosen.copy(l.items[1]);
    // The member is "sub/two.ans"; the copy keeps the last part of the name, directly in the
    // private folder.
    EXPECT_EQ(fs::path(second).filename(), "two.ans");
    EXPECT_EQ(fs::path(second).parent_path(), folder);
    EXPECT_FALSE(fs::exists(firstPath));
    EXPECT_FALSE(chosen.holds(firstPath));
    EXPECT_EQ(readFile(second).substr(0, 9), "line 00\r\n");
  }
  // The destructor removes the folder along with the copy still in it.
  EXPECT_FALSE(fs::exists(folder));
}

// SIGTERM ends the program as it would have, and takes the private copies with it.
TEST(Gallery, PrivateCopiesGoWhenATerminationSignalEndsTheProgram) {
  const Listing l = listPack(kPacks + "good.zip");
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    auto* chosen = new ChosenMember;  // never destroyed: the signal ends the process
    const std::string copy = chosen->copy(l.items[0]);
    // The path must reach the parent before the signal ends the child. Exit code 3 means that the
    // write failed, and 4 that SIGTERM did not end the process; _exit keeps the child from running
    // the test program's own exit work.
    if (::write(pipeFds[1], copy.c_str(), copy.size()) < 0) ::_exit(3);
    ::close(pipeFds[1]);
    ::raise(SIGTERM);
    ::_exit(4);
  }
  ::close(pipeFds[1]);
  char buffer[1024] = {};
  // The parent has closed its own write end, so if the child dies without writing, this returns 0
  // instead of blocking.
  const auto n = ::read(pipeFds[0], buffer, sizeof buffer - 1);
  ::close(pipeFds[0]);
  int status = 0;
  // Waiting comes before the file checks, because the copies are certain to have been dealt with
  // once the child has ended.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_GT(n, 0);
  // The handler may clean up but must still let the signal end the process; a normal exit would
  // fail here.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  const fs::path copy(std::string(buffer, std::size_t(n)));
  EXPECT_EQ(copy.filename(), "ART.ANS");
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(copy.parent_path()));
}

TEST(Gallery, CancelEndsTheWorkersPromptly) {
  TempDir dir;
  std::vector<Item> items;
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%03d.ans", i);
    const std::string path = dir / name;
    std::string art(2000, 'x');
    // The appended name makes the content of each of the 300 files different.
    art += name;
    writeFile(path, art);
    Item item;
    item.name = fs::path(path).filename().string();
    item.source = path;
    items.push_back(item);
  }
  // These three are declared before the loader so that they outlive its workers, which use them
  // through the callback.
  std::atomic<int> calls{0};
  std::atomic<bool> cancelled{false};
  std::atomic<bool> lateCall{false};
  ThumbnailLoader loader(
      items, tinySettings(), ThumbnailCache(""),
      [&](ThumbnailResult) {
        if (cancelled.load()) lateCall = true;
        ++calls;
      },
      4);
  loader.request(299);
  loader.cancel();
  // Set once cancel() has returned, so a callback that finishes during cancel() is allowed and one
  // that starts afterwards sets lateCall.
  cancelled = true;
  // Fewer than 300 calls means that cancel() dropped waiting work and did not finish the whole
  // list first.
  EXPECT_LT(calls.load(), 300);
  EXPECT_FALSE(lateCall.load());
}

}  // namespace
}  // namespace tapestra::gallery
