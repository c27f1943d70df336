// record as animated WebP: decoded by libwebp's demuxer and giflib, the WebP shows the GIF's
// pictures for the GIF's times, frame for frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/animation_timeline.h"
#include "cli/cli_runner.h"

namespace tapestra::testing {
namespace {

namespace fs = std::filesystem;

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
