// Every file of the art corpus plays through the engine with the default font, up to where its
// art ends (before a metadata record): without failure, except files whose art ends inside an
// escape sequence, which take the failure path.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "gif/gif_image.h"
#include "platform/bitmap_font_painter.h"
#include "platform/font_lookup.h"
#include "platform/stream.h"
#include "render/fake_host.h"
#include "render/sauce_record.h"

namespace tapestra::render::testing {
namespace {

namespace fs = std::filesystem;

// Whether the bytes end inside an escape sequence (an ESC whose sequence never finishes).
bool endsInsideSequence(const std::vector<std::uint8_t>& bytes) {
  bool inside = false;
  for (std::uint8_t b : bytes) {
    if (!inside) {
      inside = b == 27;
    } else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == 13 || b == 27) {
      inside = false;
    }
  }
  return inside;
}

// The art files of the corpus, without its notes.
std::vector<fs::path> artFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && !name.ends_with(".md") && !name.ends_with(".tsv"))
      files.push_back(entry.path());
  }
  return files;
}

// One file played as the window plays it after File and Play, without page files.
struct CorpusPlay {
  CorpusPlay(std::shared_ptr<const GlyphPainter> painter, const fs::path& file,
             EngineOptions options = {})
      : engine(host, std::move(painter), options) {
    engine.chooseFile(file.string());
    engine.fitViewToPageImage();
    engine.play();
  }
  FakeHost host;
  Engine engine;
};

TEST(Corpus, EveryFilePlays) {
  const fs::path dir = TAPESTRA_CORPUS;
  if (!fs::is_directory(dir)) GTEST_SKIP() << "art corpus not found at " << dir;
  auto painter = std::make_shared<BitmapFontPainter>(loadDefaultBitmapFont());
  int played = 0, withRecord = 0;
  for (const fs::path& file : artFiles(dir)) {
    const std::string name = file.filename().string();
    auto bytes = readFileBytes(file.string(), std::size_t(64) << 20);
    MemoryStream in(bytes);
    const SauceInfo meta = readSauce(in);
    if (meta.record) {
      // The art ends inside the file, before its metadata.
      EXPECT_GE(meta.artBytes, 0) << name;
      EXPECT_LE(meta.artBytes, meta.metadataStart) << name;
      EXPECT_LE(meta.metadataStart, std::int64_t(bytes.size() - kSauceRecordSize)) << name;
      ++withRecord;
    }
    bytes.resize(std::size_t(meta.artBytes));
    CorpusPlay play(painter, file);
    const Engine& engine = play.engine;
    const bool truncated = endsInsideSequence(bytes);
    EXPECT_EQ(engine.lastPlaybackFailed(), truncated || bytes.empty()) << name;
    EXPECT_EQ(engine.state().charCount, meta.artBytes) << name;
    ++played;
  }
  EXPECT_GT(played, 0);
  std::cout << played << " files played, " << withRecord << " of them up to their metadata\n";
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 512L * 1024) << "peak memory in KiB";
}

// The fast page and view against the straightforward ones on the smaller files of the corpus,
// the fast view and page also read now and then during the playback as a window would.
TEST(Corpus, FastViewEqualsTheStraightforwardOne) {
  const fs::path dir = TAPESTRA_CORPUS;
  if (!fs::is_directory(dir)) GTEST_SKIP() << "art corpus not found at " << dir;
  auto painter = std::make_shared<BitmapFontPainter>(loadDefaultBitmapFont());
  int compared = 0;
  for (const fs::path& art : artFiles(dir)) {
    if (fs::file_size(art) > 64 * 1024) continue;
    FakeHost host;
    Engine fast(host, painter);
    int views = 0;
    host.onRefreshView = [&] {
      if (++views % 97 == 0) (void)fast.view();
    };
    host.onRefreshPageImage = [&] {
      if (++views % 89 == 0) (void)fast.pagePicture();
    };
    fast.chooseFile(art.string());
    fast.fitViewToPageImage();
    fast.play();
    CorpusPlay ref(painter, art, EngineOptions{true});
    const std::string name = art.filename().string();
    const Bitmap& a = fast.view();
    const Bitmap& b = ref.engine.view();
    ASSERT_EQ(a.size(), b.size()) << name;
    int mismatches = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) mismatches += a.pixel(x, y) != b.pixel(x, y);
    const Bitmap& pa = fast.pagePicture();
    const Bitmap& pb = ref.engine.pagePicture();
    ASSERT_EQ(pa.size(), pb.size()) << name;
    for (int y = 0; y < pa.height(); ++y)
      for (int x = 0; x < pa.width(); ++x) mismatches += pa.pixel(x, y) != pb.pixel(x, y);
    EXPECT_EQ(mismatches, 0) << name;
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

// The last page of every file, written as a GIF and read back by our reader, draws exactly
// the colours of the page picture.
TEST(Corpus, LastPagesSurviveTheGifRoundTrip) {
  const fs::path dir = TAPESTRA_CORPUS;
  if (!fs::is_directory(dir)) GTEST_SKIP() << "art corpus not found at " << dir;
  auto painter = std::make_shared<BitmapFontPainter>(loadDefaultBitmapFont());
  int checked = 0;
  for (const fs::path& art : artFiles(dir)) {
    const std::string name = art.filename().string();
    CorpusPlay play(painter, art);
    const Bitmap& page = play.engine.pagePicture();

    MemoryStream file;
    {
      gif::GifImage image;
      image.Assign(page);
      image.SaveToStream(file);
    }
    file.seek(0);
    gif::GifImage back;
    back.LoadFromStream(file);
    ASSERT_EQ(back.Width(), page.width()) << name;
    ASSERT_EQ(back.Height(), page.height()) << name;
    Bitmap drawn(page.width(), page.height());
    back.Draw(drawn, Rect{0, 0, page.width(), page.height()});
    int mismatches = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) mismatches += drawn.pixel(x, y) != page.pixel(x, y);
    EXPECT_EQ(mismatches, 0) << name;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace tapestra::render::testing
