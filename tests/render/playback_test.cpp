// The playback loop: line control and wrap, page overflow and page files, statistics,
// slow-down and the failure path.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "render/player.h"

namespace tapestra::render::testing {
namespace {

TEST(Playback, LineControlAndWrap) {
  const std::string line80(80, 'x');
  // CR goes one row down and LF goes back to column 0, so only the pair starts a new line. After
  // 80 characters the cursor waits at column 80, and the next byte of whatever kind wraps first: a
  // CR then goes from row 0 to row 1 by the wrap and to row 2 by itself. The last input is split
  // into two literals because the b would otherwise be read as a further hex digit of the escape.
  const CursorCase cases[] = {
      {"CR LF ends a line", "ab\r\ncd", 2, 1},
      {"lone LF returns to column 0 of the same row", "abc\nd", 1, 0},
      {"lone CR keeps the column", "abc\rd", 4, 1},
      {"80 characters leave a wrap pending", line80, 80, 0},
      {"the wrap happens before CR, which then moves once more", line80 + "\r\n", 0, 2},
      {"a wrapped 81st character lands on the next row", line80 + "y", 1, 1},
      {"byte 26 and what follows are drawn",
       std::string("a\x1a"
                   "b",
                   3),
       3, 0},
  };
  for (const auto& c : cases) {
    Player p;
    p.play(c.input);
    EXPECT_EQ(p.state().cursorColumn, c.col) << c.name;
    EXPECT_EQ(p.state().cursorRow, c.row) << c.name;
    // Control bytes count as characters too, so the total is the input length.
    EXPECT_EQ(p.state().charCount, std::int64_t(c.input.size())) << c.name;
  }
}

TEST(Playback, LoneLfOverwritesTheRow) {
  Player p;
  p.play("ab\nX");
  const Size cell{3, 6};
  const Bitmap& pic = p.engine.pagePicture();
  // X replaces the a in column 0, while the b beside it stays.
  EXPECT_TRUE(cellIs(pic, 0, 0,
                     freshCell(*p.painter, 'X', DefaultForeground, kBlack, FontStyle::Bold, cell)));
  EXPECT_TRUE(cellIs(pic, 1, 0,
                     freshCell(*p.painter, 'b', DefaultForeground, kBlack, FontStyle::Bold, cell)));
}

// n rows of one character each, ended by CR LF.
std::string rows(int n) {
  std::string s;
  // After n rows the cursor stands at column 0 of row n, so 25 rows leave it just below the page
  // without anything drawn there.
  for (int i = 0; i < n; ++i) s += "r\r\n";
  return s;
}

TEST(Playback, TwentyFiveRowsNeverOverflow) {
  Player p;
  p.host.playSaveOn = true;
  p.play(rows(25) + "\r\r\r");        // rows passed with CR alone start no page
  EXPECT_EQ(p.state().pageCount, 1);  // the end-of-file page only
  ASSERT_EQ(p.host.pages.size(), 1u);
  EXPECT_EQ(p.host.pages[0].first, "page001.gif");
  EXPECT_EQ(p.host.count("hideScrollBars"), 0);
  EXPECT_EQ(p.engine.pageImageTop(), 0);
  // A finished page goes into the view only when the next one starts. Nothing overflowed here, so
  // the view is still black although 25 rows were drawn.
  EXPECT_TRUE(allBlack(p.engine.view()));
}

TEST(Playback, TwentySixRowsMakeTwoPagesInOrder) {
  Player p;
  p.host.playSaveOn = true;
  p.host.stopAtNewPageOn = true;
  // The 24 full rows fill rows 0 to 23 and the last r goes on row 24. The lone CR then leads to
  // row 25 but keeps column 1, so Z is the byte that overflows, and it does so at column 1.
  p.play(rows(24) + "r\r" + "Z");
  // The box comes before the page file of that page, once per overflow.
  EXPECT_EQ(p.host.messages(),
            (std::vector<std::string>{"continue", "page:page001.gif", "page:page002.gif"}));
  EXPECT_EQ(p.host.count("hideScrollBars"), 1);
  EXPECT_EQ(p.state().pageCount, 2);
  EXPECT_EQ(p.state().pageNumberText, "002");
  EXPECT_EQ(p.state().cursorRow, 0);
  EXPECT_EQ(p.state().cursorColumn, 2);  // not reset by the overflow
  // Stops the test here if a page is missing, since the lines below index both.
  ASSERT_EQ(p.host.pages.size(), 2u);
  const Size cell{3, 6};
  const Bitmap r = freshCell(*p.painter, 'r', DefaultForeground, kBlack, FontStyle::Bold, cell);
  const Bitmap z = freshCell(*p.painter, 'Z', DefaultForeground, kBlack, FontStyle::Bold, cell);
  EXPECT_TRUE(cellIs(p.host.pages[0].second, 0, 24, r));
  // The overflowing byte lands on row 0 of a fresh black page, at the column it had.
  const Bitmap& page2 = p.host.pages[1].second;
  EXPECT_TRUE(cellIs(page2, 1, 0, z));
  // Column 0 stays black because Z was drawn at column 1.
  EXPECT_TRUE(cellAll(page2, 0, 0, cell, kBlack));
  EXPECT_TRUE(cellAll(page2, 0, 1, cell, kBlack));
  // The first page went into the view; the page image sits below it, shown again at the end.
  EXPECT_TRUE(samePixels(p.engine.view(), p.host.pages[0].second));
  EXPECT_EQ(p.engine.pageImageTop(), 25 * 6);
  EXPECT_TRUE(p.engine.pageImageVisible());
}

TEST(Playback, PageFileNumbersAndFailures) {
  Player p;
  p.host.playSaveOn = true;
  std::string input;
  // X is drawn, then 25 CRs take the cursor below the last row, so each following X overflows.
  // That makes 1000 overflows, and the page at the end of the input is the 1001st.
  for (int i = 0; i < 1000; ++i) input += "X" + std::string(25, '\r');
  input += "X";
  p.host.failPageFiles = true;  // every write fails: a beep each, the playback goes on
  p.play(input);
  EXPECT_FALSE(p.engine.lastPlaybackFailed());
  EXPECT_EQ(p.state().pageCount, 1001);
  std::vector<std::string> paths;
  for (const auto& e : p.host.log)
    if (e.rfind("page:", 0) == 0) paths.push_back(e.substr(5));
  ASSERT_EQ(paths.size(), 1001u);
  // Numbers start at 1, so index i holds page i + 1. They are padded to three digits at least and
  // grow a fourth after 999.
  EXPECT_EQ(paths[0], "page001.gif");
  EXPECT_EQ(paths[8], "page009.gif");
  EXPECT_EQ(paths[9], "page010.gif");
  EXPECT_EQ(paths[98], "page099.gif");
  EXPECT_EQ(paths[99], "page100.gif");
  EXPECT_EQ(paths[998], "page999.gif");
  EXPECT_EQ(paths[999], "page1000.gif");
  EXPECT_EQ(p.host.count("beep"), 1001);
  // The statistics still appear after all those failed writes.
  EXPECT_EQ(p.host.labels[Label::Characters], "CHR: " + std::to_string(input.size()));
}

TEST(Playback, StatisticsLabelsRoundHalvesToEven) {
  struct Case {
    std::string input;
    const char* percent;
  };
  // The percentage is sequences per character read: ESC [ A and five letters are 1 in 8. The first
  // four rows lie exactly on a half and pin down the rounding: always up would give 13 and 3,
  // always down 37 and 7, and only rounding to the even neighbour gives 12, 38, 2 and 8.
  const Case cases[] = {
      {esc("[A") + "abcde", "     (12%)"},                                   // 1 / 8 = 12.5
      {esc("A") + esc("A") + esc("A") + "xy", "     (38%)"},                 // 3 / 8 = 37.5
      {esc("A") + std::string(38, 'x'), "     (2%)"},                        // 1 / 40 = 2.5
      {esc("A") + esc("A") + esc("A") + std::string(34, 'x'), "     (8%)"},  // 3 / 40 = 7.5
      {"abc", "     (0%)"},
      {esc("A"), "     (50%)"},
  };
  for (const auto& c : cases) {
    Player p;
    p.play(c.input);
    EXPECT_EQ(p.host.labels[Label::Percent], c.percent) << c.input;
    EXPECT_EQ(p.host.labels[Label::Mode], kModeReady);
    EXPECT_TRUE(p.host.saveAndPrintEnabled);
  }
  Player p;
  p.play(esc("[1;31m") + "hi");
  // The sequence has 7 bytes and the text 2.
  EXPECT_EQ(p.host.labels[Label::Characters], "CHR: 9");
  EXPECT_EQ(p.host.labels[Label::Escapes], "ESC: 1");
}

TEST(Playback, SlowDownWaitsItsValueAfterEveryByte) {
  struct Case {
    std::optional<int> value;
    int calls;
    int waited;
  };
  // Zero still calls the host, with a wait of 0, while no value and a negative one make no call at
  // all, which leaves the fake host's initial -100 in place.
  const Case cases[] = {
      {0, 3, 0}, {3, 3, 3}, {10000, 3, 10000}, {std::nullopt, 0, -100}, {-1, 0, -100}};
  for (const auto& c : cases) {
    Player p;
    p.engine.setSlowDown(c.value);
    // Four bytes but three calls: the two bytes of the sequence share one.
    p.play(esc("A") + "ab");
    EXPECT_EQ(p.host.slowDownCalls, c.calls) << c.value.value_or(-999);  // sequences once
    EXPECT_EQ(p.host.lastSlowDown, c.waited) << c.value.value_or(-999);
  }
}

TEST(Playback, FailurePath) {
  {
    SCOPED_TRACE("empty file: the statistics, then the percentage fails");
    Player p;
    p.host.playSaveOn = true;
    // With no characters the counts can be shown, but the percentage has nothing to divide by. The
    // page file is written before that, so it comes ahead of the beep and the box.
    p.play("");
    EXPECT_TRUE(p.engine.lastPlaybackFailed());
    EXPECT_EQ(p.host.labels[Label::Characters], "CHR: 0");
    EXPECT_EQ(p.host.labels[Label::Escapes], "ESC: 0");
    // Looked up with count, because the index operator would itself add an entry for the label.
    EXPECT_EQ(p.host.labels.count(Label::Percent), 0u);
    EXPECT_EQ(p.host.messages(), (std::vector<std::string>{"page:page001.gif", "beep",
                                                           std::string("msg:") + kFailureMessage}));
    // The failure path also has to give the window back in its ready state.
    EXPECT_EQ(p.host.labels[Label::Mode], kModeReady);
    EXPECT_TRUE(p.host.saveAndPrintEnabled);
  }
  {
    SCOPED_TRACE("end of file inside a sequence: labels untouched, drawing kept");
    Player p;
    p.play("ab" + esc("[31"));
    EXPECT_TRUE(p.engine.lastPlaybackFailed());
    // The playback breaks off before the statistics, so this label was never set.
    EXPECT_EQ(p.host.labels.count(Label::Characters), 0u);
    EXPECT_EQ(p.host.messages(),
              (std::vector<std::string>{"beep", std::string("msg:") + kFailureMessage}));
    // The two letters and the four bytes of the unfinished sequence were all counted before the
    // input ran out.
    EXPECT_EQ(p.state().charCount, 6);
    EXPECT_FALSE(cellAll(p.engine.pagePicture(), 0, 0, {3, 6}, kBlack));
  }
  {
    SCOPED_TRACE("a file that cannot be opened");
    Player p;
    // Choosing the file raises nothing; the error shows only when it is played.
    p.engine.chooseFile("/nonexistent/dir/x.ans");
    p.engine.play();
    EXPECT_TRUE(p.engine.lastPlaybackFailed());
    EXPECT_EQ(p.host.labels[Label::Mode], kModeReady);
  }
  {
    SCOPED_TRACE("a page picture too large for memory fails on the failure path");
    Player p;
    // Such cells would need a picture of 400000 x 125000 pixels. The exception leaves the engine
    // without a page picture, and the calls below must cope with that.
    EXPECT_THROW(p.engine.set(5000, 5000), BitmapError);
    EXPECT_FALSE(p.engine.hasPagePicture());
    p.engine.fitViewToPageImage();
    p.play("A");
    EXPECT_TRUE(p.engine.lastPlaybackFailed());
    // The byte is counted before the drawing of it fails.
    EXPECT_EQ(p.state().charCount, 1);
  }
}

TEST(Playback, PlaysAReadOnlyFileFromDisk) {
  const auto path = std::filesystem::temp_directory_path() / "tapestra_readonly_test.ans";
  // A read-only file left by an interrupted run could keep the stream below from opening it for
  // writing.
  std::filesystem::remove(path);
  { std::ofstream(path, std::ios::binary) << "hi\r\n"; }
  // This replaces the whole permission set, so no write bit remains and an ordinary user can open
  // the file only for reading.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  Player p;
  p.engine.chooseFile(path.string());
  p.engine.play();
  EXPECT_FALSE(p.engine.lastPlaybackFailed());
  EXPECT_EQ(p.host.labels[Label::Characters], "CHR: 4");
  std::filesystem::remove(path);
}

TEST(Playback, ReplayKeepsTheBackgroundAndResetsTheRest) {
  Player p;
  // The final s saves column 2, which gives the second playback something to reset.
  p.play(esc("[44;1mab") + esc("s"));
  p.host.labels.clear();
  // The cursor starts at column 0 again, so c covers the a and leaves the b in column 1.
  p.play("c");
  // The background of the last playback carries over; style and foreground start afresh.
  EXPECT_EQ(p.engine.probe().background, NormalColors[4]);
  EXPECT_EQ(p.engine.probe().foreground, DefaultForeground);
  EXPECT_EQ(p.engine.probe().style, FontStyle::Bold);
  // The flag is off although the style is Bold, the same state as before any sequence.
  EXPECT_FALSE(p.state().bold);
  EXPECT_EQ(p.state().charCount, 1);
  EXPECT_EQ(p.state().savedColumn, 0);
  // The page picture is not cleared: "b" from the first playback is still there.
  EXPECT_TRUE(cellIs(
      p.engine.pagePicture(), 1, 0,
      freshCell(*p.painter, 'b', BrightColors[7], NormalColors[4], FontStyle::Bold, {3, 6})));
}

}  // namespace
}  // namespace tapestra::render::testing
