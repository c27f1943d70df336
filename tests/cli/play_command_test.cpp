// tapestra-cli play on our own small fixtures: exit codes, statistics, messages, output files.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "platform/bmp.h"

namespace {

namespace fs = std::filesystem;

using tapestra::testing::ansiFixture;
using tapestra::testing::CliResult;

class PlayCommand : public tapestra::testing::CliTest {
 protected:
  CliResult play(const std::string& args) { return run("play " + args); }
};

tapestra::Size gifSize(const fs::path& p) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(p.c_str(), &error);
  if (!gif) return {};
  tapestra::Size s;
  if (DGifSlurp(gif) == GIF_OK) s = {gif->SWidth, gif->SHeight};
  DGifCloseFile(gif, &error);
  return s;
}

TEST_F(PlayCommand, PlaysTwoPagesWithStatisticsAndFiles) {
  const fs::path bmp = dir_ / "out.bmp", base = dir_ / "pg";
  const CliResult r =
      play(ansiFixture("two_pages.ans") + " --font tiny --bmp " + bmp.string() + " --play-save " +
           base.string() + ".gif --stop-at-new-page --save " + (dir_ / "final").string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "CHR: 1110\nESC: 180\n     (16%)\n");
  EXPECT_EQ(r.err, "Continue\n");
  EXPECT_EQ(tapestra::readBmpFile(bmp.string()).size(), (tapestra::Size{240, 150}));
  EXPECT_EQ(gifSize(dir_ / "pg001.gif"), (tapestra::Size{240, 150}));
  EXPECT_EQ(gifSize(dir_ / "pg002.gif"), (tapestra::Size{240, 150}));
  EXPECT_FALSE(fs::exists(dir_ / "pg003.gif"));
  EXPECT_EQ(gifSize(dir_ / "final.GIF"), (tapestra::Size{240, 150}));  // as Save names it
}

TEST_F(PlayCommand, DefaultFontGivesTheClassicPage) {
  if (!fs::exists("/usr/share/consolefonts/default8x16.psf.gz") &&
      !fs::exists("/usr/share/consolefonts/default8x16.psf"))
    GTEST_SKIP() << "console font default8x16 is not installed";
  const fs::path bmp = dir_ / "out.bmp";
  const CliResult r = play(ansiFixture("two_pages.ans") + " --bmp " + bmp.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tapestra::readBmpFile(bmp.string()).size(), (tapestra::Size{640, 400}));
}

TEST_F(PlayCommand, ABoxBringsTheCellBackAsInTheWindow) {
  const fs::path bmp = dir_ / "out.bmp";
  const CliResult r =
      play(ansiFixture("mode_box.ans") + " --font tiny --cell 10x20 --bmp " + bmp.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Change Screen mode not possible\n");
  const tapestra::Bitmap pic = tapestra::readBmpFile(bmp.string());
  // The picture keeps the size Set gave it; "b" is drawn in a 3 x 6 cell at column 5.
  EXPECT_EQ(pic.size(), (tapestra::Size{800, 500}));
  bool ink = false;
  for (int y = 0; y < 6; ++y)
    for (int x = 15; x < 18; ++x) ink |= pic.pixel(x, y) != tapestra::kBlack;
  EXPECT_TRUE(ink);
  for (int y = 6; y < 20; ++y)
    for (int x = 15; x < 18; ++x) EXPECT_EQ(pic.pixel(x, y), tapestra::kBlack);
}

TEST_F(PlayCommand, FailuresAndBadArguments) {
  CliResult r = play(ansiFixture("truncated.ans") + " --font tiny");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "beep\n Could not complete request.\n");

  r = play(ansiFixture("empty.ans") + " --font tiny");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "CHR: 0\nESC: 0\n");
  EXPECT_EQ(r.err, "beep\n Could not complete request.\n");

  r = play((dir_ / "missing.ans").string());
  EXPECT_EQ(r.status, 1);
  // As the Play command: a beep, then the box; then which file it was.
  EXPECT_EQ(r.err, "beep\nFile not found.\ntapestra-cli: File not found: " +
                       (dir_ / "missing.ans").string() + "\n");

  r = play(ansiFixture("mode_box.ans") + " --font tiny --cell 5000x5000");
  EXPECT_EQ(r.status, 1);  // too large for memory: the failure path, no crash
  EXPECT_NE(r.err.find(" Could not complete request."), std::string::npos);

  // A page file that cannot be written beeps; the playback goes on, the command fails.
  r = play(ansiFixture("mode_box.ans") + " --font tiny --play-save " +
           (dir_ / "no/such/dir/p").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("beep\n"), std::string::npos);

  for (const std::string& args :
       {std::string(""), ansiFixture("empty.ans") + " --cell 0x5",
        ansiFixture("empty.ans") + " --cell 8", ansiFixture("empty.ans") + " --bogus",
        ansiFixture("empty.ans") + " --font", ansiFixture("empty.ans") + " x.ans",
        ansiFixture("empty.ans") + " --font no-such-font-anywhere"}) {
    EXPECT_EQ(play(args).status, 2) << args;
  }
}

}  // namespace

TEST_F(PlayCommand, AllBytesPlaysTheMetadataRecordToo) {
  // 25 full rows of art, then the marker, a comment and the record: by default they are not
  // drawn; --all-bytes plays them, as every byte was played before.
  const std::string file = std::string(TAPESTRA_TEST_DATA) + "/sauce/full_page.ans";
  const std::string art = std::string(TAPESTRA_TEST_DATA) + "/sauce/full_page_art.ans";
  const fs::path withRecord = dir_ / "record.bmp", artOnly = dir_ / "art.bmp",
                 all = dir_ / "all.bmp";
  EXPECT_EQ(play(file + " --font tiny --bmp " + withRecord.string()).status, 0);
  EXPECT_EQ(play(art + " --font tiny --bmp " + artOnly.string()).status, 0);
  const CliResult r = play(file + " --font tiny --all-bytes --bmp " + all.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 10), "CHR: 1523\n");
  const auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(bytes(withRecord), bytes(artOnly));
  EXPECT_NE(bytes(all), bytes(artOnly));
}

namespace {

// Twelve pages of coloured text, a mode sequence (its box) on the fifth and a truncated
// sequence nowhere: every page differs, so a page written under another's name shows.
std::string manyPages() {
  std::string art;
  for (int row = 0; row < 12 * 25 + 3; ++row) {
    art += "\x1b[" + std::to_string(30 + row % 8) + ";" + std::to_string(40 + (row / 7) % 8) + "m";
    art += "row " + std::to_string(row);
    art.append(std::size_t(row % 60), char('A' + row % 26));
    if (row == 4 * 25 + 10) art += "\x1b[?7h";
    art += "\r\n";
  }
  return art;
}

class PlaySaveJobs : public PlayCommand {
 protected:
  // Plays the pages into a folder of their own with the given jobs; gives every file's bytes.
  std::map<std::string, std::string> pages(const std::string& name, const std::string& args,
                                           CliResult& r) {
    const fs::path folder = dir_ / name;
    fs::create_directories(folder);
    for (const std::string& d : folders) fs::create_directories(folder / d);
    r = play(art_.string() + " --font tiny --play-save " + (folder / "pg").string() + " " + args);
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) files[e.path().filename().string()] = tapestra::testing::slurp(e);
    return files;
  }
  void SetUp() override {
    PlayCommand::SetUp();
    art_ = dir_ / "pages.ans";
    std::ofstream(art_, std::ios::binary) << manyPages();
  }
  std::vector<std::string> folders;  // page names made folders, so that they cannot be written
  fs::path art_;
};

TEST_F(PlaySaveJobs, ManyWorkersWriteTheSameFilesAsOne) {
  CliResult one, eight;
  const auto single = pages("one", "--jobs 1", one);
  const auto parallel = pages("eight", "--jobs 8", eight);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(single.size(), 13u);
  EXPECT_TRUE(single.count("pg013.gif"));
  EXPECT_TRUE(single == parallel) << "page files differ between --jobs 1 and --jobs 8";
  EXPECT_EQ(eight.out, one.out);
  EXPECT_EQ(eight.err, one.err);
}

TEST_F(PlaySaveJobs, FailedPagesAreToldInPageOrderBeforeWhatFollows) {
  folders = {"pg003.gif", "pg004.gif", "pg009.gif"};
  for (const std::string extra : {"", " --stop-at-new-page"}) {
    CliResult one, many;
    const std::string tag = extra.empty() ? "" : "_stop";
    const auto single = pages("one" + tag, "--jobs 1" + extra, one);
    const auto parallel = pages("many" + tag, "--jobs 6" + extra, many);
    // Page files not written make the command fail, whatever the workers.
    EXPECT_EQ(many.status, 1) << many.err;
    EXPECT_EQ(one.status, 1) << one.err;
    EXPECT_EQ(single.size(), 10u);
    EXPECT_TRUE(single == parallel) << extra;
    EXPECT_EQ(many.out, one.out);
    // The folders' names differ; the lines and their order do not.
    std::string expected = one.err;
    const std::string from = "/one" + tag + "/", to = "/many" + tag + "/";
    for (std::size_t at; (at = expected.find(from)) != std::string::npos;)
      expected.replace(at, from.size(), to);
    EXPECT_EQ(many.err, expected);
  }
  // What the single thread says, as the window beeps: the page, then its beep, then the box of
  // the fifth page; the next page goes on with the next number.
  CliResult r;
  pages("check", "--jobs 4", r);
  const std::string folder = (dir_ / "check").string();
  const auto line = [&](const std::string& page) {
    return "tapestra-cli: page file " + folder + "/" + page + " not written: ";
  };
  const std::size_t p3 = r.err.find(line("pg003.gif")), p4 = r.err.find(line("pg004.gif"));
  const std::size_t box = r.err.find("Change Screen mode not possible");
  const std::size_t p9 = r.err.find(line("pg009.gif"));
  ASSERT_NE(p9, std::string::npos) << r.err;
  EXPECT_TRUE(p3 < p4 && p4 < box && box < p9) << r.err;
  EXPECT_EQ(r.err.find("beep\n", p3), r.err.find('\n', p3) + 1) << r.err;
}

}  // namespace
