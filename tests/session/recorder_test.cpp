// The recorder: frames timed by the line rate, each the display after the bytes arrived by its
// start, merged when equal, coded as changed rectangles, read back alike by our reader and by
// giflib.

#include "session/recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif/gif_read_oracle.h"
#include "gif/gif_stream_writer.h"
#include "platform/same_colours.h"
#include "render/player.h"
#include "session/display_picture.h"
#include "session/headless_host.h"
#include "session/scripted_host.h"
#include "session/session.h"

namespace tapestra::session {
namespace {

using tapestra::testing::sameColours;

using testing::TempFolder;

struct Decoded {
  std::vector<Bitmap> frames;  // the screen after each image
  std::vector<int> delays;
  std::vector<int> disposals;
  int loop = -1;  // the NETSCAPE2.0 count, -1 when absent
};

// Plays the images of the file onto a black screen as a viewer does ("do not dispose").
Decoded decode(const std::vector<std::uint8_t>& bytes) {
  gif::GifImage gif;
  MemoryStream in(bytes);
  gif.LoadFromStream(in);
  Decoded d;
  Bitmap screen(gif.Width(), gif.Height());
  for (int i = 0; i < gif.Images().Count(); ++i) {
    const gif::GifSubImage& s = *gif.Images().SubImages(i);
    for (int e = 0; e < s.Extensions().Count(); ++e)
      if (auto* loop = dynamic_cast<const gif::GifAppExtNSLoop*>(s.Extensions().Extensions(e)))
        d.loop = loop->LoopCount;
    const gif::GifGraphicControlExtension* gce = s.GraphicControlExtension();
    const gif::GifColorMap& table = s.LocalColorTable().EntryCount() > 0
                                        ? static_cast<const gif::GifColorMap&>(s.LocalColorTable())
                                        : gif.Header().GlobalColorTable();
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) {
        const int v = s.Data()[y * s.Width() + x];
        if (gce && gce->Transparent() && v == gce->TransparentColorIndex) continue;
        screen.setPixel(s.Left() + x, s.Top() + y, table.Colors(v));
      }
    d.frames.push_back(screen);
    d.delays.push_back(gce ? gce->DelayTime : -1);
    d.disposals.push_back(gce ? gce->Disposal() : -1);
  }
  return d;
}

// The display after playing only the first n bytes, from a fresh engine.
Bitmap displayAfter(const std::string& art, std::size_t n) {
  render::testing::Player p;
  p.play(std::string_view(art).substr(0, n));
  return displayPicture(p.engine);
}

struct Recording {
  std::vector<std::uint8_t> bytes;
  RecordProgress progress;
};

Recording record(const std::string& art, const RecordOptions& options) {
  TempFolder dir("record");
  std::FILE* quiet = std::tmpfile();
  HeadlessHost host({}, quiet);
  Session session(host, std::make_shared<render::testing::PatternPainter>(Size{4, 6}));
  session.open(dir.file("art.ans", art));
  Recording r;
  r.progress = recordFile(session, dir.path("out.gif"), options);
  r.bytes = readFileBytes(dir.path("out.gif"), 64 << 20);
  std::fclose(quiet);
  return r;
}

// The frame the animation shows at `hundredths`.
int frameAt(const Decoded& d, std::int64_t hundredths) {
  std::int64_t start = 0;
  for (std::size_t j = 0; j < d.delays.size(); ++j) {
    start += d.delays[j];
    if (hundredths < start) return int(j);
  }
  return int(d.delays.size()) - 1;
}

// One page: colours, a cursor move, an erase, and a sequence cut by frame times at 2400 baud.
const std::string kOnePage =
    "\x1b[1;31mRed \x1b[0;44mblue\x1b[0m\r\n\x1b[5C\xdb\xb1 plain text here\r\n"
    "\x1b[32mgreen\x1b[3;10Hmoved\x1b[K\x1b[0m and more of it\r\nlast";

TEST(Recorder, FramesFollowTheGrid) {
  struct Case {
    int fps;
    std::int64_t k, hundredths;
  };
  for (const Case& c :
       {Case{25, 0, 0}, Case{25, 1, 4}, Case{25, 250, 1000}, Case{30, 1, 3}, Case{30, 2, 7},
        Case{30, 3, 10}, Case{7, 1, 14}, Case{7, 2, 29}, Case{50, 3, 6}, Case{1, 3, 300}})
    EXPECT_EQ(frameTime(c.k, c.fps), c.hundredths) << c.fps << " fps, frame " << c.k;
}

TEST(Recorder, EveryFrameIsTheDisplayAfterTheBytesArrivedByItsStart) {
  RecordOptions options;
  options.baud = 2400;
  options.fps = 30;
  options.holdHundredths = 150;
  options.loop = 2;
  const Recording r = record(kOnePage, options);
  const Decoded d = decode(r.bytes);
  ASSERT_GE(d.frames.size(), 5u);
  EXPECT_EQ(d.loop, 2);
  for (int disposal : d.disposals) EXPECT_EQ(disposal, int(gif::GifDisposal::DoNotDispose));
  EXPECT_TRUE(sameColours(d.frames.front(), Bitmap(240, 150)));  // black, as after File

  // Frame times up to the end of the playback, each against a fresh playback of its bytes: the
  // grid k / fps to the nearest hundredth, byte i in once (i + 1) x 10 / baud has passed.
  const std::int64_t total = std::int64_t(kOnePage.size());
  std::int64_t k = 0, t = 0;
  for (;; ++k) {
    t = std::llround(double(k) * 100.0 / options.fps);
    std::int64_t n = 0;
    while (n < total && double(n + 1) * 10.0 / options.baud <= double(t) / 100.0 + 1e-9) ++n;
    EXPECT_TRUE(sameColours(d.frames[std::size_t(frameAt(d, t))], displayAfter(kOnePage, n)))
        << "frame " << k << " at " << t << " hundredths, " << n << " bytes";
    if (n == total) break;
  }
  // The animation lasts the bytes' time rounded up to the grid, plus the hold.
  std::int64_t duration = 0;
  for (int delay : d.delays) duration += delay;
  EXPECT_EQ(duration, t + options.holdHundredths);
  EXPECT_EQ(r.progress.durationHundredths, duration);
  EXPECT_EQ(r.progress.bytesPlayed, total);
  EXPECT_EQ(d.delays.back(), options.holdHundredths);
  // Merged: no two frames in a row look the same.
  for (std::size_t j = 1; j < d.frames.size(); ++j)
    EXPECT_FALSE(sameColours(d.frames[j - 1], d.frames[j])) << "frames " << j - 1 << ", " << j;
}

TEST(Recorder, FramesAreChangedRectanglesThatGiflibReadsAlike) {
  RecordOptions options;
  options.baud = 9600;
  const Recording r = record(kOnePage, options);
  gif::GifImage ours;
  MemoryStream in(r.bytes);
  ours.LoadFromStream(in);
  const auto oracle = gif::testing::giflibDecode(r.bytes);
  ASSERT_TRUE(oracle.ok()) << oracle.error;
  ASSERT_EQ(oracle.images.size(), std::size_t(ours.Images().Count()));
  EXPECT_EQ(oracle.globalTable, gif::testing::tableColors(ours.Header().GlobalColorTable()));
  bool smaller = false, transparent = false;
  for (int i = 0; i < ours.Images().Count(); ++i) {
    const gif::GifSubImage& s = *ours.Images().SubImages(i);
    const auto& o = oracle.images[std::size_t(i)];
    EXPECT_EQ(std::vector<int>({o.left, o.top, o.width, o.height}),
              std::vector<int>({s.Left(), s.Top(), s.Width(), s.Height()}));
    EXPECT_EQ(o.pixels, gif::testing::pixelsOf(s)) << "image " << i;
    EXPECT_EQ(o.localTable, gif::testing::tableColors(s.LocalColorTable()));
    smaller |= s.Width() * s.Height() < ours.Width() * ours.Height();
    transparent |= s.GraphicControlExtension()->Transparent();
  }
  EXPECT_TRUE(smaller);  // later frames hold only what changed
  EXPECT_TRUE(transparent);
}

TEST(Recorder, ALongFileScrollsInTheFrames) {
  // 40 rows, each with its number: the view scrolls one row per new row after the first page.
  std::string art;
  for (int i = 0; i < 40; ++i) art += "row " + std::to_string(i) + " \xdb\xdb\xdb\r\n";
  RecordOptions options;
  options.baud = 4800;
  options.fps = 50;
  const Decoded d = decode(record(art, options).bytes);
  // The first row's cells, at the top of the first page, later move up out of the display: some
  // frame shows the band of the second row where the first row was drawn.
  const Bitmap firstPage = displayAfter(art, art.find("row 24"));
  const Bitmap rowTwo = [&] {
    Bitmap band(240, 6);
    copyRect(band, Rect{0, 0, 240, 6}, firstPage, Rect{0, 6, 240, 12});
    return band;
  }();
  bool scrolled = false;
  for (const Bitmap& f : d.frames) {
    Bitmap top(240, 6);
    copyRect(top, Rect{0, 0, 240, 6}, f, Rect{0, 0, 240, 6});
    scrolled |= sameColours(top, rowTwo);
  }
  EXPECT_TRUE(scrolled);
  EXPECT_TRUE(sameColours(d.frames.back(), displayAfter(art, art.size())));
}

TEST(Recorder, StretchesWithoutChangeBecomeOneFrame) {
  // Sequences that change nothing: at 300 baud 30 bytes a second, four of them a frame.
  std::string art = "A";
  for (int i = 0; i < 200; ++i) art += "\x1b[0m";
  art += "B";
  RecordOptions options;
  options.baud = 300;
  options.holdHundredths = 0;
  const Decoded d = decode(record(art, options).bytes);
  // Black, "A" for the 800 bytes of sequences (26.7 s), then "B".
  ASSERT_EQ(d.frames.size(), 3u);
  EXPECT_EQ(d.delays[0], 4);  // "A" arrives at 0.033 s: the frame at 0.04 s shows it
  EXPECT_EQ(d.delays[1], frameTime(669, 25) - 4);  // "B", byte 801, arrives at 26.73 s
  EXPECT_EQ(d.delays[2], 0);
}

TEST(StreamWriter, RefusesWhatItCannotWrite) {
  MemoryStream out;
  gif::GifStreamWriter w(out, 4, 2, {kBlack, kWhite}, 0);
  const std::uint8_t pixels[8] = {0, 1, 0, 1, 1, 0, 1, 2};
  gif::GifFrame f;
  f.width = 4;
  f.height = 2;
  f.indices = pixels;
  f.stride = 4;
  EXPECT_THROW(w.writeFrame(f), gif::GIFException);  // index 2 with two colours
  f.height = 1;
  f.left = 1;
  EXPECT_THROW(w.writeFrame(f), gif::GIFException);  // beyond the screen
  f.left = 0;
  f.transparentIndex = 2;
  EXPECT_THROW(w.writeFrame(f), gif::GIFException);
  EXPECT_THROW(w.finish(), gif::GIFException);  // no frame yet
  f.transparentIndex = -1;
  w.writeFrame(f);
  w.finish();
  const Decoded d = decode(out.data());
  ASSERT_EQ(d.frames.size(), 1u);
  EXPECT_EQ(d.frames[0].pixel(3, 0), kWhite);
  EXPECT_EQ(d.frames[0].pixel(0, 1), kBlack);  // the screen outside the frame
  EXPECT_THROW(gif::GifStreamWriter(out, 4, 2, {kBlack, kBlack}, 0), gif::GIFException);
}

}  // namespace
}  // namespace tapestra::session
