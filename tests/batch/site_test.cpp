// The web gallery's text rules, and tapestra-cli site's files, resuming and failures (the pages
// themselves are checked in a browser and by tidy: tests/site).

#include "batch/site_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/cli_runner.h"

namespace tapestra::testing {
namespace {

namespace fs = std::filesystem;

TEST(SitePages, TextAndPathsAreEscaped) {
  struct Case {
    std::string in, text, url;
  };
  const Case cases[] = {
      {"plain.ans", "plain.ans", "plain.ans"},
      {"a<b>&\"c\"'", "a&lt;b&gt;&amp;&quot;c&quot;&#39;", "a%3Cb%3E%26%22c%22%27"},
      {"sub/ocean & sky #1?.ans", "sub/ocean &amp; sky #1?.ans",
       "sub/ocean%20%26%20sky%20%231%3F.ans"},
      {"\x01\x7f", "  ", "%01%7F"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(batch::htmlText(c.in), c.text) << c.in;
    EXPECT_EQ(batch::urlPath(c.in), c.url) << c.in;
  }
}

class SiteCommand : public CliTest {};

TEST_F(SiteCommand, WritesEveryPieceAndResumes) {
  const fs::path in = dir_ / "in";
  fs::create_directories(in / "sub");
  std::ofstream(in / "one.ans", std::ios::binary) << "\x1b[31mone\r\n";
  std::ofstream(in / "sub" / "two.ans", std::ios::binary) << "\x1b[44mtwo";
  const fs::path out = dir_ / "site";
  CliResult r = run("site " + in.string() + " --out " + out.string() + " -j 2");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("2 pieces, 0 failed, 0 skipped"), std::string::npos) << r.err;
  for (const char* f :
       {"index.html", "site.css", "site.js", "art/one.png", "art/one.html", "art/sub/two.png",
        "art/sub/two.html", "files/one.ans", "files/sub/two.ans"})
    EXPECT_TRUE(fs::is_regular_file(out / f)) << f;
  EXPECT_EQ(slurp(out / "files/sub/two.ans"), "\x1b[44mtwo");
  const std::string page = slurp(out / "art/sub/two.html");
  EXPECT_NE(page.find("href=\"../../site.css\""), std::string::npos);
  EXPECT_NE(page.find("src=\"../../art/sub/two.png\""), std::string::npos);
  EXPECT_NE(page.find("<p>No SAUCE record.</p>"), std::string::npos);
  // Nothing of the machine's folders gets into the pages.
  EXPECT_EQ(slurp(out / "index.html").find(in.string()), std::string::npos);
  EXPECT_EQ(page.find(in.string()), std::string::npos);

  // Again with --skip-existing: the pictures stay; a changed file is drawn again.
  const auto before = fs::last_write_time(out / "art/one.png");
  fs::last_write_time(in / "sub" / "two.ans", before + std::chrono::seconds(5));
  r = run("site " + in.string() + " --out " + out.string() + " --skip-existing");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("2 pieces, 0 failed, 1 skipped"), std::string::npos) << r.err;
  EXPECT_EQ(fs::last_write_time(out / "art/one.png"), before);
}

TEST_F(SiteCommand, AFailedPieceFailsTheRunAndSaysWhy) {
  const fs::path in = dir_ / "in";
  fs::create_directories(in);
  std::ofstream(in / "fine.ans", std::ios::binary) << "fine";
  const fs::path out = dir_ / "site";
  const CliResult r =
      run("site " + in.string() + " " + (dir_ / "absent.ans").string() + " --out " + out.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("absent.ans: no such file or folder"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 pieces, 1 failed"), std::string::npos) << r.err;
  const std::string index = slurp(out / "index.html");
  EXPECT_NE(index.find("Not drawn: no such file or folder"), std::string::npos);
  EXPECT_NE(index.find("art/fine.png"), std::string::npos);
}

TEST_F(SiteCommand, PackMembersAreCopiedAndTwinsShareNoPage) {
  // a.ans and a.bin both make art/a.png: the batch keeps the first, and the second piece gets a
  // page and a copy of its own instead of overwriting the first's.
  const fs::path in = dir_ / "in";
  fs::create_directories(in);
  std::ofstream(in / "a.ans", std::ios::binary) << "first";
  std::ofstream(in / "a.bin", std::ios::binary) << std::string("B\x1f", 2);
  const fs::path out = dir_ / "site";
  const CliResult r =
      run("site " + in.string() + " " + fixture("packs/good.zip") + " --out " + out.string());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("5 pieces, 1 failed"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(out / "files/a.ans"), "first");
  EXPECT_FALSE(fs::exists(out / "files/a.bin"));
  EXPECT_NE(slurp(out / "art/a.html").find("<h1>a.ans</h1>"), std::string::npos);
  EXPECT_NE(slurp(out / "refused/2.html").find("<h1>a.bin</h1>"), std::string::npos);
  // Every member of the pack has its original bytes beside its picture.
  for (const char* member : {"ART.ANS", "sub/two.ans"}) {
    const fs::path copy = out / "files/good" / member;
    ASSERT_TRUE(fs::is_regular_file(copy)) << member;
    EXPECT_FALSE(slurp(copy).empty()) << member;
  }
  EXPECT_EQ(fs::file_size(out / "files/good/sub/two.ans"), 270u);
}

TEST_F(SiteCommand, RecordsEveryFormatsBuildUp) {
  // ANSI as record plays it, a binary screen as record --scene builds it.
  const fs::path in = dir_ / "in";
  fs::create_directories(in);
  std::ofstream(in / "one.ans", std::ios::binary) << "\x1b[31mone\r\n";
  fs::copy_file(fixture("formats/screen.bin"), in / "screen.bin");
  const fs::path out = dir_ / "site";
  const CliResult r = run("site " + in.string() + " --record --out " + out.string());
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* name : {"one", "screen"}) {
    const std::string animation = std::string(name) + ".play.webp";
    EXPECT_TRUE(fs::is_regular_file(out / "art" / animation)) << name;
    EXPECT_NE(slurp(out / "art" / (std::string(name) + ".html")).find(animation), std::string::npos)
        << name;
  }
}

}  // namespace
}  // namespace tapestra::testing
