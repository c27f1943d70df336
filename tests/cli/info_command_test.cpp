// tapestra-cli info over the metadata fixtures: the exit status, the JSON object parsed back,
// the text listing and a file that cannot be read.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_runner.h"

namespace {

namespace fs = std::filesystem;

using nlohmann::json;
using tapestra::testing::CliResult;
using tapestra::testing::fixture;

class InfoCommand : public tapestra::testing::CliTest {};

// One fixture and what info must say of it. Without a record the fields from `comments` to `ice`
// are not looked at, but the warnings still are.
struct InfoCase {
  const char* file;
  // The file's size and the part of it left as art. For comments1.ans, 255 = 57 of art + 1 marker
  // + 5 + 64 for a one-line comment block + 128 for the record. With no record nothing is taken
  // off: marker_only.ans counts all its 76 bytes.
  int bytes, artBytes;
  bool record;
  std::vector<std::string> comments;
  int letterSpacing;
  const char* aspect;
  bool ice;
  // The start of each warning, in order.
  std::vector<std::string> warnings;
};

const InfoCase kCases[] = {
    {"comments0.ans", 186, 57, true, {}, 0, "none", false, {}},
    {"comments1.ans", 255, 57, true, {"one line of comment"}, 9, "legacy", true, {}},
    {"comments3.ans",
     383,
     57,
     true,
     {"first", "second line", "third and last"},
     8,
     "square",
     false,
     {}},
    {"no_marker_comment.ans", 254, 57, true, {"a comment"}, 0, "none", false, {}},
    {"marker_only.ans", 76, 76, false, {}, 0, "", false, {}},
    {"record_not_last.ans", 188, 188, false, {}, 0, "", false, {}},
    {"exactly_128.ans", 128, 0, true, {}, 0, "none", false, {}},
    {"lying_file_size.ans",
     186,
     57,
     true,
     {},
     0,
     "none",
     false,
     {"The record's FileSize (100000 bytes) lies past the end"}},
    {"comments_past_start.ans",
     186,
     57,
     true,
     {},
     0,
     "none",
     false,
     {"The record's Comments count (255 comment lines) points before"}},
    {"comments_without_comnt.ans",
     318,
     190,
     true,
     {},
     0,
     "none",
     false,
     {"The record announces 2 comment lines", "The record's FileSize (57 bytes) differs"}},
    {"bad_flags_and_date.ans",
     186,
     57,
     true,
     {},
     0,
     "none",
     false,
     {"The record's letter-spacing bits are 11", "The record's aspect-ratio bits are 11",
      "The record's Date \"199905 8\""}},
};

// Runs info twice on each fixture, as JSON and as text, and holds the second to the warnings of
// the first. A failed ASSERT leaves the whole test, so the fixtures after it are not tried.
TEST_F(InfoCommand, JsonOfEveryFixture) {
  for (const InfoCase& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string path = fixture(std::string("sauce/") + c.file);
    const CliResult r = run("info " + path + " --json");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // parse throws on text after the object, which fails the test.
    const json j = json::parse(r.out);  // one object and nothing else
    EXPECT_EQ(j["file"], path);
    EXPECT_EQ(j["bytes"], c.bytes);
    EXPECT_EQ(j["art_bytes"], c.artBytes);
    if (!c.record) {
      EXPECT_TRUE(j["sauce"].is_null());
    } else {
      const json& s = j["sauce"];
      ASSERT_TRUE(s.is_object());
      EXPECT_EQ(s["comments"].get<std::vector<std::string>>(), c.comments);
      EXPECT_EQ(s["letter_spacing"], c.letterSpacing);
      EXPECT_EQ(s["aspect"], c.aspect);
      EXPECT_EQ(s["ice_colors"], c.ice);
    }
    const auto warnings = j["warnings"].get<std::vector<std::string>>();
    // Must stop the test on a mismatch, since the loop indexes both lists by the same i. The
    // loop's rfind from position 0 matches only at the start, so a warning may go on after the
    // expected text.
    ASSERT_EQ(warnings.size(), c.warnings.size());
    for (std::size_t i = 0; i < warnings.size(); ++i)
      EXPECT_EQ(warnings[i].rfind(c.warnings[i], 0), 0u) << warnings[i];
    // The text listing says the same warnings.
    const CliResult text = run("info " + path);
    EXPECT_EQ(text.status, 0);
    for (const std::string& w : warnings)
      EXPECT_NE(text.out.find("warning: " + w + "\n"), std::string::npos) << text.out;
  }
}

// Each expected piece ends in a newline, so a longer value does not match; the order of the lines
// is not checked. The file size, 58, is what the record claims, and the art bytes, 57, are what
// info counts; this difference of one brings no warning.
TEST_F(InfoCommand, TextListsEveryFieldAndTheComments) {
  CliResult r = run("info " + fixture("sauce/comments3.ans"));
  EXPECT_EQ(r.status, 0);
  for (const char* expected :
       {"bytes:          383\n", "art bytes:      57\n", "title:          Test art\n",
        "author:         tapestra\n", "group:          tests\n", "date:           20240131\n",
        "file size:      58\n", "data type:      1\n", "file type:      1\n",
        "tinfo:          80 25 0 0\n", "font:           IBM VGA\n", "ice colors:     no\n",
        "letter spacing: 8 pixels\n", "aspect:         square\n",
        "comments:       3\n  first\n  second line\n  third and last\n"})
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "in\n" << r.out;

  // The title is stored in CP437 and must come out of the JSON as UTF-8.
  r = run("info " + fixture("sauce/cp437_title.ans") + " --json");
  EXPECT_EQ(json::parse(r.out)["sauce"]["title"], "Caf\u00e9 \u2591\u2592\u2593\u2588 \u00a25");
  r = run("info " + fixture("sauce/marker_only.ans"));
  EXPECT_NE(r.out.find("No SAUCE record.\n"), std::string::npos) << r.out;
}

TEST_F(InfoCommand, ANulInAFieldIsPrintedEscapedNotAnEnd) {
  // Art, the end-of-file marker, and a record whose title holds a NUL and whose author is a
  // name that would clear the terminal were it printed raw (ESC is shown as CP437's arrow).
  std::string record = "SAUCE00";
  // Pads with spaces to the fixed width. The text must not be longer than `size`, or the
  // subtraction wraps around.
  const auto field = [&](const std::string& text, std::size_t size) {
    record += text + std::string(size - text.size(), ' ');
  };
  // The length is given because a plain literal would end at its NUL; the five bytes are followed
  // by 30 spaces.
  field(std::string("AB\0CD", 5), 35);
  field("someone", 20);
  field("group", 20);
  field("19960601", 8);
  // Six bytes given by count, again because of the NULs: the file size 4, low byte first, which is
  // "art" and the marker, then the two type bytes. The record adds up as 7 + 35 + 20 + 20 + 8 + 6
  // + 8 + 2 + 22 = 128.
  record += std::string("\x04\0\0\0\x01\x01", 6) + std::string(8, '\0') + '\0' + '\0';
  record += std::string(22, '\0');
  ASSERT_EQ(record.size(), 128u);
  const fs::path file = dir_ / "nul.ans";
  std::ofstream(file, std::ios::binary) << "art\x1a" << record;
  const CliResult r = run("info " + file.string());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("title:          AB\\x00CD\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("author:         someone\n"), std::string::npos) << r.out;
  // The text form shows the NUL as the four characters \x00, while the JSON must give back the
  // byte itself. This call also puts the option before the file.
  EXPECT_EQ(json::parse(run("info --json " + file.string()).out)["sauce"]["title"],
            std::string("AB\0CD", 5));
}

// Tells two exit codes apart: 1 for a path that cannot be read, be it missing, a folder or locked,
// and 2 for a wrong command line.
TEST_F(InfoCommand, UnreadableFilesAndBadArguments) {
  const fs::path locked = dir_ / "locked.ans";
  std::ofstream(locked) << "art";
  fs::permissions(locked, fs::perms::none);
  const bool root = ::geteuid() == 0;  // root reads it anyway
  for (const std::string& path :
       {(dir_ / "missing.ans").string(), dir_.string(), root ? std::string() : locked.string()}) {
    if (path.empty()) continue;
    SCOPED_TRACE(path);
    const CliResult r = run("info " + path + " --json");
    EXPECT_EQ(r.status, 1);
    // Even with --json a failure prints nothing to standard output, so a reader never meets half
    // an object; the message, with the path, goes to standard error.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
  }
  EXPECT_EQ(run("info").status, 2);
  // a.ans does not exist either, yet the status is 2: the unknown option is what gets reported.
  EXPECT_EQ(run("info a.ans --xml").status, 2);
  const CliResult help = run("info --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--json"), std::string::npos);
}

}  // namespace
