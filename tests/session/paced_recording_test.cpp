// The recording in real time: each byte taken when it arrives at the rate, a late wait taken up
// from the present, a stop that ends the wait at once; the file is the recorder's, byte for
// byte, and a stopped recording is a valid animation ending with the display at the stop.

#include "session/paced_recording.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif/gif_read_oracle.h"
#include "render/player.h"
#include "session/display_picture.h"
#include "session/headless_host.h"
#include "session/scripted_host.h"
#include "session/session.h"

namespace tapestra::session {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using testing::TempFolder;

// An instant clock that runs a script on every sleep.
class ScriptedClock : public PacingClock {
 public:
  nanoseconds now() override { return now_; }
  void sleepFor(nanoseconds d) override {
    ++sleeps;
    longestSleep = std::max(longestSleep, d);
    now_ += d;
    if (onSleep) onSleep(now_);
  }
  void jump(nanoseconds d) { now_ += d; }
  std::function<void(nanoseconds)> onSleep;
  int sleeps = 0;
  nanoseconds longestSleep{0};

 private:
  nanoseconds now_{1'000'000'000};  // any start will do
};

TEST(PacedRecording, EachByteIsTakenWhenItArrives) {
  render::testing::Player p;
  ScriptedClock clock;
  BytePacer pacer(p.engine, 2400, clock);
  int waits = 0;
  pacer.whileWaiting = [&] { ++waits; };
  const nanoseconds start = clock.now();
  for (std::int64_t i = 0; i < 10; ++i) {
    pacer.beforeByte(i);
    EXPECT_EQ(clock.now() - start, arrivalTime(i, 2400)) << "byte " << i;
  }
  EXPECT_GE(waits, 10);  // the window is served during every wait

  // A box open for a second: the next byte comes at once, the ones after at the rate again.
  clock.jump(std::chrono::seconds(1));
  const nanoseconds late = clock.now();
  pacer.beforeByte(10);
  EXPECT_EQ(clock.now(), late);
  pacer.beforeByte(11);
  EXPECT_EQ(clock.now() - late, arrivalTime(11, 2400) - arrivalTime(10, 2400));
  EXPECT_EQ(pacer.skipped(), late - start - arrivalTime(10, 2400));

  // A little late (less than the limit) is caught up: no sleep until the time is reached.
  clock.jump(milliseconds(20));
  const int sleeps = clock.sleeps;
  pacer.beforeByte(12);
  pacer.beforeByte(13);
  EXPECT_EQ(clock.sleeps, sleeps);

  // Long waits are cut into short sleeps, and a stop ends a wait without sleeping it out.
  BytePacer slow(p.engine, 300, clock);
  slow.beforeByte(0);
  EXPECT_LE(clock.longestSleep, nanoseconds(BytePacer::kMaxSleep));
  const nanoseconds before = clock.now();
  slow.whileWaiting = [&] { p.engine.requestStop(); };
  slow.beforeByte(100);
  EXPECT_EQ(clock.now(), before);
}

struct Recorded {
  std::vector<std::uint8_t> bytes;
  RecordProgress progress;
  Bitmap display;  // at the end of the playback
};

// Records `art` with a painter of the window's size; `paced` with the clock, else as the CLI.
Recorded record(const std::string& art, const RecordOptions& options, PacingClock* clock,
                std::function<void(Session&)> whileWaiting = {}) {
  TempFolder dir(clock ? "paced" : "plain");
  std::FILE* quiet = std::tmpfile();
  HeadlessHost host({}, quiet);
  Session session(host, std::make_shared<render::testing::PatternPainter>(Size{4, 6}));
  session.open(dir.file("art.ans", art));
  Recorded r;
  r.progress = clock ? recordInRealTime(session, dir.path("out.gif"), options, *clock,
                                        [&] {
                                          if (whileWaiting) whileWaiting(session);
                                        })
                     : recordFile(session, dir.path("out.gif"), options);
  r.bytes = readFileBytes(dir.path("out.gif"), 64 << 20);
  r.display = displayPicture(session.engine());
  std::fclose(quiet);
  return r;
}

// Two pages of rows with colours and cursor moves.
std::string art() {
  std::string a;
  for (int i = 0; i < 30; ++i)
    a += "\x1b[" + std::to_string(31 + i % 7) + "mrow " + std::to_string(i) +
         "\x1b[5C\xdb\xb1\xb0\r\n";
  return a;
}

TEST(PacedRecording, WritesTheRecordersFileAndAStopKeepsAValidOne) {
  RecordOptions options;
  options.baud = 9600;
  options.fps = 20;
  options.holdHundredths = 150;
  const std::string a = art();
  const Recorded plain = record(a, options, nullptr);
  ScriptedClock clock;
  const nanoseconds start = clock.now();
  const Recorded paced = record(a, options, &clock);
  EXPECT_EQ(paced.bytes, plain.bytes);
  // The last byte was taken when it arrived.
  EXPECT_EQ(clock.now() - start, arrivalTime(std::int64_t(a.size()) - 1, options.baud));

  // Stopped after a quarter of a second of the line: what was played, held, in a file giflib reads.
  ScriptedClock stopping;
  const nanoseconds t0 = stopping.now();
  const Recorded stopped = record(a, options, &stopping, [&](Session& s) {
    if (stopping.now() - t0 >= milliseconds(250)) s.engine().requestStop();
  });
  EXPECT_LT(stopped.progress.bytesPlayed, std::int64_t(a.size()) / 2);
  EXPECT_LT(stopped.progress.framesWritten, plain.progress.framesWritten);
  const auto oracle = gif::testing::giflibDecode(stopped.bytes);
  ASSERT_TRUE(oracle.ok()) << oracle.error;
  EXPECT_EQ(oracle.images.size(), std::size_t(stopped.progress.framesWritten));
  gif::GifImage ours;
  MemoryStream in(stopped.bytes);
  ours.LoadFromStream(in);
  ASSERT_EQ(ours.Images().Count(), int(oracle.images.size()));
  // The animation lasts the quarter second on the frame grid, then the hold.
  EXPECT_NEAR(double(stopped.progress.durationHundredths), 25.0 + options.holdHundredths, 6.0);
  const gif::GifSubImage& last = *ours.Images().SubImages(ours.Images().Count() - 1);
  EXPECT_GE(last.GraphicControlExtension()->DelayTime, options.holdHundredths);
}

}  // namespace
}  // namespace tapestra::session
