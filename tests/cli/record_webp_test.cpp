// record as animated WebP: decoded by libwebp's demuxer and giflib, the WebP shows the GIF's
// pictures for the GIF's times, frame for frame.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_runner.h"

namespace tapestra::testing {
namespace {

namespace fs = std::filesystem;

// An animation as its viewer shows it: each distinct screen (RGB words) and how long it stays,
// consecutive equal screens taken as one.
struct Shown {
  std::vector<std::uint32_t> pixels;
  int milliseconds;
};

struct Timeline {
  int width = 0, height = 0, loop = -1;
  std::vector<Shown> screens;
  void add(std::vector<std::uint32_t> pixels, int ms) {
    if (!screens.empty() && screens.back().pixels == pixels)
      screens.back().milliseconds += ms;
    else
      screens.push_back({std::move(pixels), ms});
  }
};

Timeline gifTimeline(const fs::path& p) {
  Timeline t;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(p.c_str(), &error);
  if (!gif) return t;
  if (DGifSlurp(gif) == GIF_OK) {
    t.width = gif->SWidth;
    t.height = gif->SHeight;
    std::vector<std::uint32_t> screen(std::size_t(t.width) * std::size_t(t.height), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& s = gif->SavedImages[i];
      for (int e = 0; e < s.ExtensionBlockCount; ++e)
        if (s.ExtensionBlocks[e].Function == CONTINUE_EXT_FUNC_CODE && e > 0 &&
            s.ExtensionBlocks[e - 1].Function == APPLICATION_EXT_FUNC_CODE)
          t.loop = s.ExtensionBlocks[e].Bytes[1] | s.ExtensionBlocks[e].Bytes[2] << 8;
      GraphicsControlBlock gcb{};
      DGifSavedExtensionToGCB(gif, i, &gcb);
      // Every frame of ours keeps what it covers (disposal 0 or 1).
      EXPECT_LE(gcb.DisposalMode, DISPOSE_DO_NOT);
      const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
      for (int y = 0; y < s.ImageDesc.Height; ++y)
        for (int x = 0; x < s.ImageDesc.Width; ++x) {
          const int v = s.RasterBits[y * s.ImageDesc.Width + x];
          if (v == gcb.TransparentColor) continue;
          const GifColorType c = map->Colors[v];
          screen[std::size_t(s.ImageDesc.Top + y) * std::size_t(t.width) +
                 std::size_t(s.ImageDesc.Left + x)] =
              std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
        }
      t.add(screen, gcb.DelayTime * 10);
    }
  }
  DGifCloseFile(gif, &error);
  return t;
}

Timeline webpTimeline(const fs::path& p) {
  Timeline t;
  const std::string bytes = slurp(p);
  WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return t;
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return t;
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  t.width = int(info.canvas_width);
  t.height = int(info.canvas_height);
  t.loop = int(info.loop_count);
  int before = 0;
  std::uint8_t* rgba = nullptr;
  int timestamp = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) break;
    std::vector<std::uint32_t> screen(std::size_t(t.width) * std::size_t(t.height));
    for (std::size_t i = 0; i < screen.size(); ++i) {
      EXPECT_EQ(rgba[4 * i + 3], 255) << "a pixel not opaque";
      screen[i] =
          std::uint32_t(rgba[4 * i]) << 16 | std::uint32_t(rgba[4 * i + 1]) << 8 | rgba[4 * i + 2];
    }
    // The decoder gives each frame's end time.
    t.add(std::move(screen), timestamp - before);
    before = timestamp;
  }
  WebPAnimDecoderDelete(decoder);
  return t;
}

void expectSameTimeline(const Timeline& gif, const Timeline& webp, const std::string& what,
                        std::size_t leastScreens = 3) {
  EXPECT_EQ(webp.width, gif.width) << what;
  EXPECT_EQ(webp.height, gif.height) << what;
  EXPECT_EQ(webp.loop, gif.loop) << what;
  ASSERT_EQ(webp.screens.size(), gif.screens.size()) << what;
  ASSERT_GE(gif.screens.size(), leastScreens) << what;
  for (std::size_t i = 0; i < gif.screens.size(); ++i) {
    EXPECT_EQ(webp.screens[i].milliseconds, gif.screens[i].milliseconds) << what << " frame " << i;
    EXPECT_TRUE(webp.screens[i].pixels == gif.screens[i].pixels) << what << " frame " << i;
  }
}

class RecordWebp : public CliTest {};

TEST_F(RecordWebp, SameFramesAndTimesAsTheGif) {
  // By the name and by --format; a loop count and a hold that a GIF splits in two delays.
  struct Case {
    std::string options, webpName;
  };
  const Case cases[] = {
      {"--baud 9600 --fps 10", "a.webp"},
      {"--baud 2400 --fps 25 --loop 3 --hold 600", "b.WEBP"},
      {"--baud 115200 --fps 50 --hold 0", "c.anim"},
  };
  for (const Case& c : cases) {
    const std::string base = "record " + ansiFixture("two_pages.ans") + " --font tiny " + c.options;
    const auto g = run(base + " --out " + (dir_ / "x.gif").string());
    ASSERT_EQ(g.status, 0) << g.err;
    const bool byName = c.webpName.find("webp") != std::string::npos ||
                        c.webpName.find("WEBP") != std::string::npos;
    const auto w =
        run(base + (byName ? "" : " --format webp") + " --out " + (dir_ / c.webpName).string());
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(slurp(dir_ / c.webpName).substr(8, 4), "WEBP") << c.webpName;
    expectSameTimeline(gifTimeline(dir_ / "x.gif"), webpTimeline(dir_ / c.webpName), c.options);
  }
  // --format gif wins over the name.
  ASSERT_EQ(run("record " + ansiFixture("two_pages.ans") + " --font tiny --format gif --out " +
                (dir_ / "g.webp").string())
                .status,
            0);
  EXPECT_EQ(slurp(dir_ / "g.webp").substr(0, 3), "GIF");
}

TEST_F(RecordWebp, TheCorpusAsTheGifShowsIt) {
  const fs::path corpus = TAPESTRA_CORPUS;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << corpus << " is absent: the corpus test is skipped";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(corpus))
    if (e.path().extension() == ".ans" || e.path().extension() == ".ANS") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  // A few pieces: each recording is a second or so of work for both encoders.
  for (std::size_t i = 0; i < files.size(); i += 25) {
    const std::string base = "record " + files[i].string() + " --baud 57600 --fps 2 --out ";
    ASSERT_EQ(run(base + (dir_ / "x.gif").string()).status, 0) << files[i];
    ASSERT_EQ(run(base + (dir_ / "x.webp").string()).status, 0) << files[i];
    expectSameTimeline(gifTimeline(dir_ / "x.gif"), webpTimeline(dir_ / "x.webp"),
                       files[i].filename().string(), 2);
  }
}

}  // namespace
}  // namespace tapestra::testing
