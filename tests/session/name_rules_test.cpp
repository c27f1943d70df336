// The file-name rules of Save, Play+Save and GIFpv, and GIFpv's lookup beside the GIF.

#include "session/name_rules.h"

#include <gtest/gtest.h>

#include "session/ansi_lookup.h"
#include "session/scripted_host.h"

namespace tapestra::session {
namespace {

TEST(NameRules, SaveAndPageFileNames) {
  struct Case {
    std::string chosen, save, pageBase;
  };
  const Case cases[] = {
      {"pic", "pic.GIF", "pic"},
      {"pic.gif", "pic.gif", "pic"},
      {"/art/pic.GIF", "/art/pic.GIF", "/art/pic"},
      {"my.gif.bak", "my.gif.bak", "my.gif"},  // ".GIF" anywhere: the last four go
      {"/art/pic.bmp", "/art/pic.bmp.GIF", "/art/pic.bmp"},
      {"x.Gif", "x.Gif", "x"},
      {"gif", "gif.GIF", "gif"},
      {"b\xC3\xA4r.g\xC4\xB1"
       "f",
       "b\xC3\xA4r.g\xC4\xB1"
       "f",
       "b\xC3\xA4r"},  // dotless i: "I"
      {"", ".GIF", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saveFileName(c.chosen), c.save) << c.chosen;
    EXPECT_EQ(pageFileBase(c.chosen), c.pageBase) << c.chosen;
  }
}

TEST(NameRules, ProposalsDropTheLastFourCharacters) {
  struct Case {
    std::string caption, save, pages;
  };
  const Case cases[] = {
      {"X.ANS", "X.gif", "X.GIF"},
      {"art.pri", "art.gif", "art.GIF"},
      {"ab", ".gif", ".GIF"},  // shorter than four: all goes
      {"\xC3\xA4rger.\xC3\xA4ns", "\xC3\xA4rger.gif", "\xC3\xA4rger.GIF"},  // characters, not bytes
      {"x\xA9.ans", "x\xA9.gif", "x\xA9.GIF"},  // a stray byte counts as one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(proposedSaveName(c.caption), c.save) << c.caption;
    EXPECT_EQ(proposedPageFileName(c.caption), c.pages) << c.caption;
  }
}

TEST(AnsiLookup, FindsTheFileBesideTheGifInAnyCase) {
  testing::TempFolder dir("lookup");
  const std::string exact = dir.file("PIC.ans");
  dir.file("pic.GIF");
  EXPECT_EQ(findAnsiBeside(dir.path("pic.GIF")), exact);
  EXPECT_EQ(findAnsiBeside(dir.path("PIC.GIF")), exact);  // the name as it stands first
  // Another case: the first match in name order.
  const std::string upper = dir.file("Sun.ANS");
  dir.file("sun.Ans");
  EXPECT_EQ(findAnsiBeside(dir.path("sun.gif")), upper);
  EXPECT_EQ(findAnsiBeside(dir.path("\xC3\x84rger.gif")), std::nullopt);
  const std::string latin = dir.file("\xC3\xA4RGER.ANS");
  EXPECT_EQ(findAnsiBeside(dir.path("\xC3\x84rger.gif")), latin);  // Ä and ä are one letter

  // "[", "*" and "?" are letters of the name, not patterns.
  dir.file("a1x.ans");
  EXPECT_EQ(findAnsiBeside(dir.path("a[1]*?.gif")), std::nullopt);
  const std::string literal = dir.file("A[1]*?.ANS");
  EXPECT_EQ(findAnsiBeside(dir.path("a[1]*?.gif")), literal);

  // A folder of that name is no file.
  std::filesystem::create_directories(dir.path("dir.ans"));
  EXPECT_EQ(findAnsiBeside(dir.path("dir.gif")), std::nullopt);
  EXPECT_EQ(findAnsiBeside(dir.path("no/such/folder/x.gif")), std::nullopt);
}

}  // namespace
}  // namespace tapestra::session
