// What a piece's metadata record asks for, and how the user's choices override it.

#include "canvas/art_hints.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tapestra::canvas {
namespace {

namespace fs = std::filesystem;

// A folder of console fonts by name only: the hints look fonts up, they do not read them.
class HintsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("tapestra_hints_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // This list decides the expectations below: code page 850 has a 16-row font, the 8-row font is
    // cp865's, and there is neither an 857 nor a 14-row font.
    for (const char* f : {"default8x16.psf.gz", "cp850-8x16.psf.gz", "cp865-8x8.psf.gz"})
      std::ofstream(dir_ / f) << "x";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Builds a record as a character file unless dataType says otherwise. The width goes into the
// first of the four numbers and the font name into the text field.
render::SauceRecord record(std::uint16_t width, std::uint8_t flags, std::string font,
                           std::uint8_t dataType = 1) {
  render::SauceRecord r;
  r.dataType = dataType;
  r.fileType = 1;
  r.tinfo = {width, 25, 0, 0};
  r.flags = flags;
  r.tinfos = std::move(font);
  return r;
}

TEST_F(HintsTest, WithoutARecordEverythingIsTheDefault) {
  const ArtHints h = resolveHints({}, std::nullopt, dir_.string());
  EXPECT_EQ(h.columns, 80);
  EXPECT_FALSE(h.ice);
  EXPECT_EQ(h.spacing, 8);
  EXPECT_FALSE(h.legacyAspect);
  EXPECT_EQ(h.font, "default8x16");
  EXPECT_TRUE(h.warnings.empty());
}

TEST_F(HintsTest, TheRecordsHintsAndTheirOverrides) {
  // iCE (bit 0), 9-pixel letters (bits 1-2 = 10), legacy aspect (bits 3-4 = 01).
  const auto r = record(132, 0x01 | 0x04 | 0x08, "IBM VGA");
  const ArtHints a = resolveHints({}, r, dir_.string());
  EXPECT_EQ(a.columns, 132);
  EXPECT_TRUE(a.ice);
  EXPECT_EQ(a.spacing, 9);
  EXPECT_TRUE(a.legacyAspect);
  EXPECT_EQ(a.font, "default8x16");
  // The record's own wording is kept beside the console font it was resolved to.
  EXPECT_EQ(a.sauceFont, "IBM VGA");

  // Each choice contradicts the record, so a field that ignored the user would show the record's
  // value.
  HintChoices off;
  off.columns = 40;
  off.ice = Choice::Off;
  off.spacing = 8;
  off.aspect = Choice::Off;
  // No such font is in the folder: a name chosen by the user is passed on as it stands, while a
  // record's name is looked up.
  off.font = "tiny";
  const ArtHints b = resolveHints(off, r, dir_.string());
  EXPECT_EQ(b.columns, 40);
  EXPECT_FALSE(b.ice);
  EXPECT_EQ(b.spacing, 8);
  EXPECT_FALSE(b.legacyAspect);
  EXPECT_EQ(b.font, "tiny");

  // With no record, the choices must work on the defaults alone.
  HintChoices on;
  on.ice = Choice::On;
  on.aspect = Choice::On;
  const ArtHints c = resolveHints(on, std::nullopt, dir_.string());
  EXPECT_TRUE(c.ice);
  EXPECT_TRUE(c.legacyAspect);
}

TEST_F(HintsTest, WidthsTheRecordCannotMean) {
  EXPECT_EQ(resolveHints({}, record(0, 0, ""), dir_.string()).columns, 80);
  // Zero simply means the default, but a width that is stated and refused also leaves a warning.
  const ArtHints wide = resolveHints({}, record(8272, 0, ""), dir_.string());
  EXPECT_EQ(wide.columns, 80);
  EXPECT_EQ(wide.warnings.size(), 1u);
  // TInfo1 is a width only for character files.
  EXPECT_EQ(resolveHints({}, record(160, 0, "", 2), dir_.string()).columns, 80);
}

TEST_F(HintsTest, FontNames) {
  struct Case {
    const char* sauce;
    const char* font;  // empty: the default, with a warning
  };
  // The type is spelled out because a bare braced list could not tell the loop that its elements
  // are Case. Upper and lower case are the same in a name, and a trailing 50 or 43 asks for the
  // 8-row font.
  for (const Case& c : std::initializer_list<Case>{
           {"IBM VGA", "default8x16"},
           {"IBM VGA 437", "default8x16"},
           {"IBM VGA 850", "cp850-8x16"},
           {"ibm vga50", "cp865-8x8"},
           {"IBM EGA43", "cp865-8x8"},
           {"IBM VGA 857", ""},  // not installed here
           {"IBM EGA", ""},      // no 8 x 14 font here
           {"Amiga Topaz 1", ""},
           {"IBM VGA 85x", ""},
       }) {
    // New for each name, so the count below belongs to this lookup alone.
    std::vector<std::string> warnings;
    EXPECT_EQ(consoleFontFor(c.sauce, dir_.string(), warnings), c.font) << c.sauce;
    // An expected name is non-empty, so its first character is non-zero and no warning is due.
    EXPECT_EQ(warnings.size(), *c.font ? 0u : 1u) << c.sauce;
  }
  // consoleFontFor answers an unknown name with an empty string; resolveHints turns that into the
  // default font and passes the warning on.
  const ArtHints unknown = resolveHints({}, record(80, 0, "Amiga Topaz 1"), dir_.string());
  EXPECT_EQ(unknown.font, "default8x16");
  EXPECT_EQ(unknown.warnings.size(), 1u);
}

}  // namespace
}  // namespace tapestra::canvas
