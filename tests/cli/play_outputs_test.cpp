// tapestra-cli play and its outputs when things go wrong: page files not written, a playback
// that leaves no picture, and the slow-down value checked as the window's field checks it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/cli_runner.h"

namespace {

namespace fs = std::filesystem;

using tapestra::testing::ansiFixture;
using tapestra::testing::CliResult;
using tapestra::testing::slurp;

class PlayOutputs : public tapestra::testing::CliTest {};

TEST_F(PlayOutputs, PageFilesNotWrittenFailTheCommandAfterThePlayback) {
  const CliResult r =
      run("play --font tiny " + ansiFixture("two_pages.ans") + " --play-save " +
          (dir_ / "no/such/dir/p").string() + " --bmp " + (dir_ / "final.bmp").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "CHR: 1110\nESC: 180\n     (16%)\n");  // the playback went on to the end
  EXPECT_TRUE(fs::exists(dir_ / "final.bmp"));
  const std::string last = "tapestra-cli: 2 of 2 page files not written\n";
  ASSERT_GE(r.err.size(), last.size());
  EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last) << r.err;
}

TEST_F(PlayOutputs, APlaybackThatLeavesNoPictureOverwritesNothing) {
  const fs::path gif = dir_ / "old.gif", bmp = dir_ / "old.bmp";
  const std::string outputs = " --save " + gif.string() + " --bmp " + bmp.string();
  fs::create_directory(dir_ / "folder");
  for (const std::string& file : {ansiFixture("mode_box.ans") + " --cell 5000x5000",
                                  ansiFixture("empty.ans"), (dir_ / "folder").string()}) {
    std::ofstream(gif) << "old";
    std::ofstream(bmp) << "old";
    const CliResult r = run("play --font tiny " + file + outputs);
    EXPECT_EQ(r.status, 1) << file;
    EXPECT_EQ(slurp(gif), "old") << file;
    EXPECT_EQ(slurp(bmp), "old") << file;
    EXPECT_NE(r.err.find(gif.string() + " not written: there is no picture\n"), std::string::npos)
        << r.err;
  }
  EXPECT_NE(run("play --font tiny " + (dir_ / "folder").string())
                .err.find((dir_ / "folder").string() + ": is a folder, not a file"),
            std::string::npos);
  // A truncated file fails, but its picture is still wanted.
  const CliResult r = run("play --font tiny " + ansiFixture("truncated.ans") + outputs);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(slurp(gif).substr(0, 4), "GIF8");
  EXPECT_EQ(slurp(bmp).substr(0, 2), "BM");
}

TEST_F(PlayOutputs, SlowDownIsCheckedAsTheWindowsField) {
  // empty.ans fails to play (1), so a value accepted is one that is not a bad argument (2).
  for (const char* good : {"0", "10000", "-1", "-99999"}) {
    EXPECT_EQ(run("play --font tiny " + ansiFixture("empty.ans") + " --slowdown=" + good).status, 1)
        << good;
  }
  for (const char* bad : {"10001", "abc", "5x", "", "1e3", "99999999999"}) {
    const CliResult r =
        run("play --font tiny " + ansiFixture("empty.ans") + " --slowdown='" + bad + "'");
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--slowdown"), std::string::npos) << r.err;
  }
}

}  // namespace
