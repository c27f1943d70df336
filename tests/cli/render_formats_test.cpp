// tapestra-cli render and info over the formats besides ANSI: the picture's size as the file's
// own width and font give it, --type over the detection, and broken files ending with exit 1,
// a message and no picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli_runner.h"

namespace {

namespace fs = std::filesystem;

using tapestra::testing::CliResult;
using tapestra::testing::fixture;

// Works on stored fixture files and compares no pixels: the checks are on the printed size, the
// exit status, the message and whether a picture exists.
class RenderFormats : public tapestra::testing::CliTest {};

TEST_F(RenderFormats, EachFormatAtItsOwnSize) {
  struct Case {
    const char* file;
    const char* options;
    const char* printed;
  };
  // With 8 x 16 cells, 1280 x 48 is 160 columns by 3 rows; the same 480 cells at --columns 80 make
  // 6 rows, so 640 x 96. With --spacing 9, 80 columns are 720 pixels wide.
  const Case cases[] = {
      {"screen.bin", "", "1280 x 48 pixels"},  // 160 columns without a record
      {"width40-ice.bin", "", "320 x 64 pixels"},
      {"screen.bin", "--columns 80", "640 x 96 pixels"},
      {"compressed.xb", "--columns 10", "240 x 80 pixels"},  // its own width
      {"font8.xb", "", "128 x 24 pixels"},
      {"art.adf", "--spacing 9", "720 x 48 pixels"},
      {"codes.pcb", "--type bin", "1280 x 16 pixels"},
      {"commands.avt", "", "640 x 80 pixels"},
  };
  for (const Case& c : cases) {
    const auto out = dir_ / "out.png";
    const CliResult r = run("render " + fixture(std::string("formats/") + c.file) + " " +
                            c.options + " --out " + out.string());
    EXPECT_EQ(r.status, 0) << c.file << ": " << r.err;
    EXPECT_NE(r.out.find(c.printed), std::string::npos) << c.file << ": " << r.out;
    fs::remove(out);
  }
}

TEST_F(RenderFormats, BrokenFilesEndWithExitOneAndNoPicture) {
  for (const char* file : {"huge.xb", "font-height-33.xb", "short-palette.xb", "run-past-end.xb",
                           "tall.xb", "short.adf", "run-past-end.idf", "short.tnd"}) {
    const auto out = dir_ / "out.png";
    const CliResult r =
        run("render " + fixture(std::string("formats/hostile/") + file) + " --out " + out.string());
    EXPECT_EQ(r.status, 1) << file;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(r.err.rfind("tapestra-cli render: ", 0), 0u) << file << ": " << r.err;
    // The prefix takes 21 characters, so more than 40 leaves at least 20 for the reason itself.
    EXPECT_GT(r.err.size(), 40u) << file;
    // Nothing removes the file between cases, so a picture left by one case would fail the later
    // ones too.
    EXPECT_FALSE(fs::exists(out)) << file;
  }
}

TEST_F(RenderFormats, InfoNamesTheFormatAndTheSize) {
  const CliResult text = run("info " + fixture("formats/compressed.xb"));
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("format:         XBin (xb)\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("size:           30 x 5 cells\n"), std::string::npos) << text.out;
  // The same file makes render exit with 1; info still succeeds, names the format and puts the
  // reason in size_error.
  const CliResult broken = run("info --json " + fixture("formats/hostile/tall.xb"));
  EXPECT_EQ(broken.status, 0);
  const auto j = nlohmann::json::parse(broken.out);
  EXPECT_EQ(j["format"], "xb");
  EXPECT_EQ(j["format_name"], "XBin");
  EXPECT_NE(j["size_error"].get<std::string>().find("ends after"), std::string::npos);
  const auto idf = nlohmann::json::parse(run("info --json " + fixture("formats/runs.idf")).out);
  EXPECT_EQ(idf["columns"], 80);
  EXPECT_EQ(idf["rows"], 2);
}

}  // namespace
