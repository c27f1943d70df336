// tapestra-cli batch on folders, our packs and hostile packs: output names, outputs identical to
// the single-file commands at any number of workers, PNG pages, the index, resuming, Ctrl-C.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_runner.h"

namespace {

namespace fs = std::filesystem;

using tapestra::testing::ansiFixture;
using tapestra::testing::CliResult;
using tapestra::testing::fixture;
using tapestra::testing::slurp;

std::string pack(const std::string& name) {
  return fixture("packs/" + name);
}

// Every file under `root`, relative, sorted.
std::set<std::string> filesUnder(const fs::path& root) {
  std::set<std::string> files;
  // Without an error_code argument the iterator throws when root does not exist, so a caller that
  // allows for a missing folder must test for it first, as the Ctrl-C test does. By default the
  // walk does not descend into symlinked directories. The set sorts the names, so two trees can be
  // compared whatever order their files were written in.
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files.insert(e.path().lexically_relative(root).generic_string());
  return files;
}

// The first image of a GIF as RGB bytes, by giflib; empty when it cannot be read.
std::vector<std::uint8_t> gifPixels(const fs::path& p, int& width, int& height) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(p.c_str(), &error);
  std::vector<std::uint8_t> rgb;
  // On this path width and height keep the caller's values, so callers have to look at the
  // returned vector to tell a failed read.
  if (!gif) return rgb;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& image = gif->SavedImages[0];
    // An image's own colour table takes precedence over the screen's shared one. With neither, map
    // is null, the loop below never runs and the result stays empty.
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    width = image.ImageDesc.Width;
    height = image.ImageDesc.Height;
    for (int i = 0; map && i < width * height; ++i) {
      // RasterBits holds one palette index per pixel after DGifSlurp, row by row, so a 2x3 image
      // gives 6 indices and 18 bytes of RGB.
      const GifColorType c = map->Colors[image.RasterBits[i]];
      rgb.insert(rgb.end(), {c.Red, c.Green, c.Blue});
    }
  }
  // Closing also frees the saved images and colour tables, so the pixels have to be copied out
  // before this.
  DGifCloseFile(gif, &error);
  return rgb;
}

// A PNG as RGB bytes, by libpng.
std::vector<std::uint8_t> pngPixels(const fs::path& p, int& width, int& height) {
  png_image image{};
  // libpng's simplified reader rejects the structure unless the version is set and the rest is
  // zeroed, which the braces above do.
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint8_t> rgb;
  if (!png_image_begin_read_from_file(&image, p.c_str())) return rgb;
  // Set after the header is read, because the read fills in the file's own format. This asks for
  // conversion to three bytes per pixel, and PNG_IMAGE_SIZE below depends on it and on the
  // dimensions.
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  // A stride of 0 means tightly packed rows, the same layout gifPixels builds, so the two vectors
  // can be compared directly. Clearing on failure keeps a half-decoded picture from looking like a
  // result.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
  width = int(image.width);
  height = int(image.height);
  png_image_free(&image);
  return rgb;
}

class BatchCommand : public tapestra::testing::CliTest {
 protected:
  // A fixed font keeps the output comparable between runs, so the play and record commands that
  // batch output is compared with are given the same font.
  CliResult batch(const std::string& args) { return run("batch --font tiny " + args); }
  CliResult shell(const std::string& command) {
    const auto out = dir_ / "stdout", err = dir_ / "stderr";
    // The redirections are appended to the text, so in a compound command they would apply to its
    // last part only.
    const int rc = std::system((command + " >" + out.string() + " 2>" + err.string()).c_str());
    // A shell ended by a signal has no exit status and is reported as -1, which no expected status
    // can match.
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
  }

  // A folder of art: two files in a subfolder, one at the top, and a file that is no art.
  fs::path artFolder() {
    // This makes 3 art files with 5 pages in all: two_pages twice at 2 pages and mode_box at 1.
    // The summary counts in the tests rest on these numbers.
    const fs::path in = dir_ / "in";
    fs::create_directories(in / "sub");
    fs::copy_file(ansiFixture("two_pages.ans"), in / "sub" / "two_pages.ans");
    fs::copy_file(ansiFixture("mode_box.ans"), in / "sub" / "mode_box.ans");
    fs::copy_file(ansiFixture("two_pages.ans"), in / "TOP.ANS");
    // Without --match the batch leaves this file out. The stream is a temporary, so it is flushed
    // and closed at the end of the statement.
    std::ofstream(in / "notes.txt") << "not art\n";
    return in;
  }
};

// Whether the last line is the summary "N files, P pages, F failed, S skipped in T s".
bool endsWithSummary(const std::string& err) {
  if (err.empty() || err.back() != '\n') return false;
  // Starting at size - 2 steps over the final newline: in "a\nb\n" the search starts at index 2,
  // finds the newline at 1, and last becomes "b\n". For a lone "\n" the subtraction wraps round to
  // npos, the newline itself is found, last is empty and the match below fails.
  const auto start = err.rfind('\n', err.size() - 2);
  const std::string last = err.substr(start == std::string::npos ? 0 : start + 1);
  // Only used needs a starting value. The others are just places for sscanf to write and are not
  // read afterwards.
  int files, pages, failed, skipped, used = 0;
  double seconds;
  // %n is not counted in the return value, so 5 means that the five numbers were read. If the text
  // after the seconds does not match, used stays 0 and the size comparison fails; it also fails
  // when anything follows the summary on the line.
  return std::sscanf(last.c_str(), "%d files, %d pages, %d failed, %d skipped in %lf s\n%n", &files,
                     &pages, &failed, &skipped, &seconds, &used) == 5 &&
         used == int(last.size());
}

TEST_F(BatchCommand, OutputsMirrorTheInputsAndMatchTheSingleFileCommandsAtAnyJobs) {
  const fs::path in = artFolder();
  const std::string inputs = in.string() + " " + pack("good.zip");
  const CliResult one = batch(inputs + " -j 1 --out " + (dir_ / "one").string());
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_TRUE(endsWithSummary(one.err)) << one.err;
  // The folder gives 3 files and 5 pages; the pack gives 3 files and 4 pages, since ART and
  // FILE_ID have one page and sub/two has two.
  EXPECT_NE(one.err.find("6 files, 9 pages, 0 failed, 0 skipped in "), std::string::npos)
      << one.err;
  // Files from a folder keep their path relative to it, while pack members go under a folder named
  // after the pack. The extension gives way to a three-digit page number.
  const std::set<std::string> expected = {
      "TOP001.gif",           "TOP002.gif",           "sub/mode_box001.gif",
      "sub/two_pages001.gif", "sub/two_pages002.gif", "good/ART001.gif",
      "good/FILE_ID001.gif",  "good/sub/two001.gif",  "good/sub/two002.gif"};
  EXPECT_EQ(filesUnder(dir_ / "one"), expected);

  const CliResult four = batch(inputs + " -j 4 --out " + (dir_ / "four").string());
  EXPECT_EQ(four.status, 0) << four.err;
  // Comparing the sets catches extra or absent files; the loop after it compares contents for the
  // expected names only.
  EXPECT_EQ(filesUnder(dir_ / "four"), expected);
  for (const std::string& f : expected)
    EXPECT_EQ(slurp(dir_ / "one" / f), slurp(dir_ / "four" / f)) << f;

  // --play-save takes a name prefix and adds the page number itself, hence single001.gif and
  // single002.gif. It has to succeed before the comparisons mean anything.
  ASSERT_EQ(run("play --font tiny " + (in / "sub/two_pages.ans").string() + " --play-save " +
                (dir_ / "single").string())
                .status,
            0);
  EXPECT_EQ(slurp(dir_ / "one/sub/two_pages001.gif"), slurp(dir_ / "single001.gif"));
  EXPECT_EQ(slurp(dir_ / "one/sub/two_pages002.gif"), slurp(dir_ / "single002.gif"));

  // --picture writes what Save writes.
  const CliResult pic = batch(in.string() + " --picture -j 3 --out " + (dir_ / "pic").string());
  EXPECT_EQ(pic.status, 0) << pic.err;
  // A picture is one file for the whole art, so two_pages gives a single output and the name
  // carries no page number.
  EXPECT_EQ(filesUnder(dir_ / "pic"),
            (std::set<std::string>{"TOP.gif", "sub/mode_box.gif", "sub/two_pages.gif"}));
  ASSERT_EQ(run("play --font tiny " + (in / "TOP.ANS").string() + " --save " +
                (dir_ / "saved.gif").string())
                .status,
            0);
  EXPECT_EQ(slurp(dir_ / "pic/TOP.gif"), slurp(dir_ / "saved.gif"));
}

TEST_F(BatchCommand, RecordWritesWhatRecordWritesAtAnyJobs) {
  const fs::path in = artFolder();
  // One string goes to both batch and record, so the byte comparison further down cannot fail
  // merely because the options differ.
  const std::string options = " --baud 2400 --fps 10 --hold 1.5 --loop 2";
  const std::string inputs = in.string() + " " + pack("good.zip") + " --record" + options;
  const CliResult one = batch(inputs + " -j 1 --index --out " + (dir_ / "one").string());
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.err.find("6 files, 9 pages, 0 failed, 0 skipped in "), std::string::npos)
      << one.err;
  const std::set<std::string> expected = {
      "TOP.play.gif",      "sub/mode_box.play.gif", "sub/two_pages.play.gif",
      "good/ART.play.gif", "good/FILE_ID.play.gif", "good/sub/two.play.gif",
      "index.jsonl"};
  EXPECT_EQ(filesUnder(dir_ / "one"), expected);
  const CliResult four = batch(inputs + " -j 4 --out " + (dir_ / "four").string());
  EXPECT_EQ(four.status, 0) << four.err;
  for (const std::string& f : expected) {
    // Only the first run was given --index, so the other folder has no such file to compare.
    if (f == "index.jsonl") continue;
    EXPECT_EQ(slurp(dir_ / "one" / f), slurp(dir_ / "four" / f)) << f;
  }

  // Byte for byte what record writes with the same options, a file or a member (made again as
  // make-packs makes it).
  const fs::path member = dir_ / "two.ans";
  {
    std::ofstream f(member, std::ios::binary);
    for (int n = 0; n < 30; ++n) f << "line " << (n < 10 ? "0" : "") << n << "\r\n";
  }
  for (const auto& [file, output] :
       {std::pair{(in / "sub/two_pages.ans"), "sub/two_pages.play.gif"},
        std::pair{member, "good/sub/two.play.gif"}}) {
    ASSERT_EQ(run("record --font tiny " + file.string() + options + " --out " +
                  (dir_ / "single.gif").string())
                  .status,
              0);
    EXPECT_EQ(slurp(dir_ / "one" / output), slurp(dir_ / "single.gif")) << output;
  }

  // The index lists each animation; a second batch skips them.
  std::ifstream index(dir_ / "one/index.jsonl");
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(index, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0]["outputs"], nlohmann::json({"TOP.play.gif"}));
  EXPECT_EQ(lines[0]["pages"], 2);
  EXPECT_EQ(lines[4]["outputs"], nlohmann::json({"good/sub/two.play.gif"}));
  // Skipped files still count as files but add no pages, hence 6 files and 0 pages. The run passes
  // the same recording options as the first one and points at its folder.
  EXPECT_NE(batch(inputs + " --skip-existing --out " + (dir_ / "one").string())
                .err.find("6 files, 0 pages, 0 failed, 6 skipped in "),
            std::string::npos);
}

TEST_F(BatchCommand, FoldersAreTakenInSortedOrderWithMatchingNamesToo) {
  const fs::path in = artFolder();
  // The pattern adds to the usual choice instead of replacing it: notes.txt and readme.txt come
  // in, and the art files are still taken.
  const CliResult r = batch(in.string() + " " + pack("good.zip") +
                            " --match '*.txt' --index --out " + (dir_ / "out").string());
  EXPECT_EQ(r.status, 0) << r.err;
  std::ifstream index(dir_ / "out/index.jsonl");
  std::vector<std::string> taken;
  std::vector<int> pages;
  for (std::string line; std::getline(index, line);) {
    const auto j = nlohmann::json::parse(line);
    // A null member marks a file that was not in a pack. Its input path starts with the test's own
    // folder, which is cut off so that the expected list can be written out.
    taken.push_back(
        j["member"].is_null()
            ? fs::path(j["input"].get<std::string>()).lexically_relative(in).generic_string()
            : "good.zip/" + j["member"].get<std::string>());
    pages.push_back(j["pages"]);
  }
  // Folder entries are sorted with capitals before small letters, so TOP.ANS precedes notes.txt.
  // Pack members are not sorted by name: sub/two.ans comes before FILE_ID.DIZ.
  EXPECT_EQ(taken,
            (std::vector<std::string>{
                "TOP.ANS", "notes.txt", "sub/mode_box.ans", "sub/two_pages.ans", "good.zip/ART.ANS",
                "good.zip/sub/two.ans", "good.zip/FILE_ID.DIZ", "good.zip/readme.txt"}));
  // Alone, --index plays every file but writes nothing else.
  EXPECT_EQ(pages, (std::vector<int>{2, 1, 1, 2, 1, 2, 1, 1}));
  EXPECT_EQ(filesUnder(dir_ / "out"), std::set<std::string>{"index.jsonl"});
}

TEST_F(BatchCommand, AProgressLineOnlyOnATerminal) {
  const std::string args = ansiFixture("two_pages.ans") + " " + pack("good.zip");
  const CliResult piped = batch(args + " --out " + (dir_ / "piped").string());
  EXPECT_EQ(piped.err.find("MB/s"), std::string::npos) << piped.err;
  int terminal = -1;
  // The child gets a new pseudo-terminal as its standard input, output and error, so the batch
  // sees a terminal there; the parent reads what it prints from the other end.
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string out = (dir_ / "tty").string();
    execl(TAPESTRA_CLI, TAPESTRA_CLI, "batch", "--font", "tiny",
          ansiFixture("two_pages.ans").c_str(), pack("good.zip").c_str(), "--out", out.c_str(),
          nullptr);
    // Reached only when exec fails. _exit ends the child without running the exit handlers or
    // flushing the buffers it copied from the test process.
    _exit(127);
  }
  std::string seen;
  char buf[4096];
  // Reading goes on until the child's side closes, which Linux reports as an error instead of end
  // of file; both end the loop. It must come before waitpid, or a child blocked on a full terminal
  // buffer would never exit.
  for (ssize_t n; (n = read(terminal, buf, sizeof buf)) > 0;) seen.append(buf, std::size_t(n));
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
  // "\rD/4 files, P pages, R MB/s, T s left", rewritten in place.
  const auto line = seen.find("/4 files, ");
  ASSERT_NE(line, std::string::npos) << seen;
  // With one digit for the files done, as in "\r1/4 files, ", the carriage return sits two places
  // before the slash.
  EXPECT_EQ(seen.rfind('\r', line), line - 2) << seen;
  EXPECT_NE(seen.find(" MB/s, ", line), std::string::npos) << seen;
  EXPECT_NE(seen.find(" s left", line), std::string::npos) << seen;
  // The line is cleared before the summary, which stays.
  EXPECT_NE(seen.find("\r\x1b[K4 files, 6 pages, 0 failed, 0 skipped in "), std::string::npos)
      << seen;
}

TEST_F(BatchCommand, HostilePacksGiveClearLinesWriteNothingOutsideAndTheBatchGoesOn) {
  // The output folder is nested so that a climb of two levels still lands inside dir_. From it,
  // "../../x.ans" would be deep/x.ans, which the listing of dir_ below covers.
  const fs::path out = dir_ / "deep/er/out";
  const CliResult r =
      batch(pack("hostile.zip") + " " + pack("corrupt.zip") + " " + pack("garbage.zip") + " " +
            ansiFixture("mode_box.ans") + " --out " + out.string());
  // Refused or unreadable members make the exit status 1 even though the remaining inputs were
  // converted.
  EXPECT_EQ(r.status, 1);
  const std::string h = pack("hostile.zip") + "/";
  // The pack paths are part of the expected text, so each message must name its pack. The last two
  // entries stop at the colon, leaving the reason after it unchecked.
  for (const std::string& line : {
           h + "../../x.ans: member name leads out of its folder (\"..\"), not extracted\n",
           h + "sub/../../../y.ans: member name leads out of its folder (\"..\"), not extracted\n",
           h + "/tmp/tapestra-absolute.ans: absolute member name, not extracted\n",
           h + "link.ans: member is a link, not followed\n",
           h + "big.ans: member declares 4294967280 bytes, more than the limit of 67108864, not "
               "extracted\n",
           h + "inner.zip: a pack inside a pack is not opened\n",
           pack("garbage.zip") + ": not readable as a pack: ",
           pack("corrupt.zip") + ": pack not readable past this point: ",
       }) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\nin:\n" << r.err;
  }
  EXPECT_TRUE(endsWithSummary(r.err)) << r.err;
  // What could be read was converted, and nothing else was written anywhere.
  const auto files = filesUnder(dir_);
  std::set<std::string> written;
  // The size test keeps the subtraction from wrapping on names shorter than four characters. The
  // suffix filter drops whatever else the test folder holds, such as files that are not pictures.
  for (const std::string& f : files)
    if (f.size() > 4 && f.substr(f.size() - 4) == ".gif") written.insert(f);
  // first001.gif shows that a member read before the damaged point in corrupt.zip keeps its
  // output.
  EXPECT_EQ(written, (std::set<std::string>{
                         "deep/er/out/hostile/ok001.gif", "deep/er/out/hostile/after001.gif",
                         "deep/er/out/corrupt/first001.gif", "deep/er/out/mode_box001.gif"}))
      << r.err;
  // Absolute names would land outside dir_, so the listing above cannot show them and they are
  // looked for directly.
  EXPECT_FALSE(fs::exists("/tmp/tapestra-absolute001.gif"));
  EXPECT_FALSE(fs::exists("/tmp/tapestra-absolute.ans"));
}

TEST_F(BatchCommand, PngPagesDecodeToTheGifPagesPixels) {
  const fs::path in = artFolder();
  const std::string inputs = in.string() + " " + pack("good.zip");
  ASSERT_EQ(batch(inputs + " --out " + (dir_ / "gif").string()).status, 0);
  const CliResult r = batch(inputs + " --format png --out " + (dir_ / "png").string());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto gifs = filesUnder(dir_ / "gif");
  // Guards against a loop over nothing, which would pass without comparing a single picture.
  ASSERT_EQ(gifs.size(), 9u);
  std::string pillowPairs;
  for (const std::string& g : gifs) {
    const std::string p = g.substr(0, g.size() - 4) + ".png";
    int gw = 0, gh = 0, pw = 0, ph = 0;
    const auto a = gifPixels(dir_ / "gif" / g, gw, gh);
    const auto b = pngPixels(dir_ / "png" / p, pw, ph);
    // Both readers return an empty vector on failure, so two failed reads would otherwise count as
    // equal pixels.
    ASSERT_FALSE(a.empty()) << g;
    EXPECT_EQ(gw, pw) << p;
    EXPECT_EQ(gh, ph) << p;
    // A plain truth test keeps a mismatch from printing two whole pictures into the log.
    EXPECT_TRUE(a == b) << p;
    // The GIF goes first and its PNG second; the script relies on this alternation when it splits
    // its arguments into even and odd positions.
    for (const fs::path& f : {dir_ / "gif" / g, dir_ / "png" / p}) {
      pillowPairs += ' ';
      pillowPairs += f.string();
    }
  }
  // The libpng comparison has already run by now, so skipping drops only the second opinion.
  // GTEST_SKIP also returns from the test.
  if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) {
    GTEST_SKIP() << "Pillow is not installed: the second decoder is skipped";
  }
  // Both pictures are converted to RGB first because a GIF opens as palette indices. The script
  // prints the PNGs that differ and exits with 1 if there are any.
  const std::string script =
      "import sys\nfrom PIL import Image\na=sys.argv[1:]\n"
      "bad=[p for g,p in zip(a[::2],a[1::2]) if Image.open(g).convert('RGB').tobytes()!="
      "Image.open(p).convert('RGB').tobytes()]\nprint(bad)\nsys.exit(1 if bad else 0)\n";
  std::ofstream(dir_ / "compare.py") << script;
  const CliResult pillow =
      shell("/usr/bin/python3 " + (dir_ / "compare.py").string() + pillowPairs);
  EXPECT_EQ(pillow.status, 0) << pillow.out << pillow.err;
}

TEST_F(BatchCommand, IndexHasOneLinePerFileInInputOrder) {
  const std::string sauce = fixture("sauce/comments3.ans");
  // Five arguments give seven index lines: two_pages is 0, the three members of good.zip are 1 to
  // 3, truncated is 4, missing is 5 and the SAUCE file is 6. Four workers may finish in another
  // order, which must not show in the index.
  const CliResult r = batch(ansiFixture("two_pages.ans") + " " + pack("good.zip") + " " +
                            ansiFixture("truncated.ans") + " " + (dir_ / "missing.ans").string() +
                            " " + sauce + " --index --pages -j 4 --out " + (dir_ / "out").string());
  EXPECT_EQ(r.status, 1);
  std::ifstream index(dir_ / "out/index.jsonl");
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(index, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0]["input"], ansiFixture("two_pages.ans"));
  EXPECT_TRUE(lines[0]["member"].is_null());
  EXPECT_EQ(lines[0]["bytes"], fs::file_size(ansiFixture("two_pages.ans")));
  EXPECT_EQ(lines[0]["pages"], 2);
  EXPECT_EQ(lines[0]["outputs"], nlohmann::json({"two_pages001.gif", "two_pages002.gif"}));
  EXPECT_EQ(lines[0]["info"]["art_bytes"], lines[0]["bytes"]);
  EXPECT_EQ(lines[0]["status"], "ok");
  EXPECT_EQ(lines[1]["input"], pack("good.zip"));
  EXPECT_EQ(lines[1]["member"], "ART.ANS");
  EXPECT_EQ(lines[1]["info"]["file"], pack("good.zip") + "/ART.ANS");
  EXPECT_EQ(lines[1]["outputs"], nlohmann::json({"good/ART001.gif"}));
  EXPECT_EQ(lines[2]["member"], "sub/two.ans");
  EXPECT_EQ(lines[3]["member"], "FILE_ID.DIZ");
  EXPECT_EQ(lines[4]["status"], "failed");
  EXPECT_EQ(lines[4]["message"], "Could not complete request.");
  EXPECT_EQ(lines[5]["status"], "failed");
  EXPECT_EQ(lines[5]["message"], "no such file or folder");
  EXPECT_NE(r.err.find((dir_ / "missing.ans").string() + ": no such file or folder\n"),
            std::string::npos);
  // The info object is the one info --json prints, without the format and size of the art,
  // which the batch does not read the art a second time for.
  const CliResult info = run("info --json " + sauce);
  ASSERT_EQ(info.status, 0);
  // Makes sure the file really has a SAUCE record, so the comparison below covers one and not just
  // two nulls.
  EXPECT_FALSE(lines[6]["info"]["sauce"].is_null());
  auto expected = nlohmann::json::parse(info.out);
  // Erasing a key that is absent does nothing, so the list may name keys that info did not print
  // for this file.
  for (const char* key : {"format", "format_name", "columns", "rows", "size_error"})
    expected.erase(key);
  EXPECT_EQ(lines[6]["info"], expected);
}

TEST_F(BatchCommand, SkipExistingResumesAndRedoesNewerInputs) {
  const fs::path in = artFolder();
  const std::string args = in.string() + " --skip-existing --out " + (dir_ / "out").string();
  EXPECT_NE(batch(args).err.find("3 files, 5 pages, 0 failed, 0 skipped"), std::string::npos);
  EXPECT_NE(batch(args).err.find("3 files, 0 pages, 0 failed, 3 skipped"), std::string::npos);
  // Pages are written in any order: the first one present does not make a file done.
  fs::remove(dir_ / "out/sub/two_pages002.gif");
  // One missing page makes the whole file be played again, so both pages of two_pages are counted
  // and the other two files are skipped.
  EXPECT_NE(batch(args).err.find("3 files, 2 pages, 0 failed, 2 skipped"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "out/sub/two_pages002.gif"));
  // An hour ahead puts the input clearly after its outputs, whatever the resolution of the file
  // times. With mode_box's page removed as well, 2 + 1 = 3 pages are redone and only two_pages is
  // skipped.
  fs::last_write_time(in / "TOP.ANS", fs::file_time_type::clock::now() + std::chrono::hours(1));
  fs::remove(dir_ / "out/sub/mode_box001.gif");
  EXPECT_NE(batch(args).err.find("3 files, 3 pages, 0 failed, 1 skipped"), std::string::npos);
  // A file that failed is never taken as done: its picture or recording is there, but the batch
  // plays it again and says again that it failed.
  for (const char* mode : {"--pages", "--picture", "--record"}) {
    const std::string again = ansiFixture("truncated.ans") + " " + mode +
                              " --skip-existing --out " + (dir_ / "failing").string();
    // The first run leaves the outputs in place, so the second one has something it could wrongly
    // take as done.
    EXPECT_EQ(batch(again).status, 1) << mode;
    const CliResult r = batch(again);
    EXPECT_EQ(r.status, 1) << mode;
    EXPECT_NE(r.err.find("1 failed, 0 skipped"), std::string::npos) << mode << r.err;
  }
}

TEST_F(BatchCommand, SymlinksAreFollowedOnlyInsideTheFolder) {
  const fs::path in = dir_ / "in";
  fs::create_directories(in / "real");
  fs::copy_file(ansiFixture("mode_box.ans"), in / "real/a.ans");
  // A relative target is resolved from the link's own folder, so this one stays inside the input
  // folder.
  fs::create_symlink("real/a.ans", in / "inside.ans");
  fs::create_symlink(ansiFixture("two_pages.ans"), in / "outside.ans");
  fs::create_directory_symlink(fs::path(ansiFixture("")).parent_path(), in / "away");
  const CliResult r = batch(in.string() + " --out " + (dir_ / "out").string());
  // A link that is not followed is reported but is not a failure, so the status stays 0.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find((in / "outside.ans").string() +
                       ": symlink leads out of the folder, not followed\n"),
            std::string::npos)
      << r.err;
  // The same art comes out twice, once under its own path and once under the link's name. Nothing
  // appears for the directory link.
  EXPECT_EQ(filesUnder(dir_ / "out"), (std::set<std::string>{"inside001.gif", "real/a001.gif"}));
}

TEST_F(BatchCommand, BadArguments) {
  for (const std::string& args :
       {std::string(""), ansiFixture("empty.ans"), ansiFixture("empty.ans") + " --out",
        ansiFixture("empty.ans") + " --out x --format bmp",
        ansiFixture("empty.ans") + " --out x -j 0",
        ansiFixture("empty.ans") + " --out x --pages --picture",
        ansiFixture("empty.ans") + " --out x --record --picture",
        ansiFixture("empty.ans") + " --out x --record --format png",
        ansiFixture("empty.ans") + " --out x --record --baud 299",
        ansiFixture("empty.ans") + " --out x --record --hold 1.234",
        ansiFixture("empty.ans") + " --out x --cell 0x1",
        ansiFixture("empty.ans") + " --out x --font no-such-font-anywhere"}) {
    // Status 2 is for a command line that cannot be used, as opposed to 1 for a batch in which
    // some file failed.
    EXPECT_EQ(batch(args).status, 2) << args;
  }
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

TEST_F(BatchCommand, CtrlCStopsCleanlyAndSaysHowFarItGot) {
  // Art long enough that the batch is still playing when the signal comes.
  const fs::path big = dir_ / "big.ans";
  {
    std::ofstream f(big, std::ios::binary);
    for (int i = 0; i < 400000; ++i) f << "\x1b[1;3" << i % 8 << "mline " << i << "\r\n";
  }
  // Pages: stopped once the first page is out. A recording: once its temporary file is open.
  for (const bool record : {false, true}) {
    SCOPED_TRACE(record ? "--record" : "--pages");
    // The output folder differs between the two rounds, so the second does not see files of the
    // first. The error file is shared, and opening it with "w" empties it.
    const fs::path out = dir_ / (record ? "rec" : "pages"), err = dir_ / "err";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A test run from a script may have inherited an ignored SIGINT, which the batch keeps.
      signal(SIGINT, SIG_DFL);
      const std::string redirect = err.string();
      // The new program inherits this descriptor, so the batch's messages end up in the file the
      // test reads afterwards.
      freopen(redirect.c_str(), "w", stderr);
      // With a single worker, mode_box waits behind the long file, which is why neither of the two
      // can be done when the signal comes.
      execl(TAPESTRA_CLI, TAPESTRA_CLI, "batch", "--font", "tiny", big.c_str(),
            ansiFixture("mode_box.ans").c_str(), "-j", "1", record ? "--record" : "--pages",
            "--out", out.c_str(), nullptr);
      _exit(127);
    }
    const auto started = [&] {
      // The error_code forms keep a folder that does not exist yet from throwing; that simply
      // counts as not started.
      std::error_code ec;
      if (!record) return fs::exists(out / "big001.gif", ec);
      // The animation is written to an unnamed file of the output folder, open in the batch.
      for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (fs::read_symlink(e.path(), ec).string().rfind(out.string() + "/", 0) == 0) return true;
      return false;
    };
    // Polls every 10 ms for at most about 5 seconds. The signal is then sent whether or not output
    // was seen, so a stuck batch still gets one.
    for (int i = 0; i < 500 && !started(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string text = slurp(err);
    // Without this line the batch did not stop because of the signal, and the checks below would
    // only confuse. Going on to the next round still tests the other mode.
    if (text.find("stopped: ") == std::string::npos) {
      ADD_FAILURE() << "the batch ended before the signal came:\n" << text;
      continue;
    }
    // The batch has to handle the signal and exit by itself with 1; being killed by SIGINT would
    // make WIFEXITED false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << text;
    EXPECT_NE(text.find("stopped: 0 of 2 files done\n0 files, 0 pages, 0 failed, 0 skipped in "),
              std::string::npos)
        << text;
    // The file cut short left nothing: no page, no animation, no hidden temporary file.
    EXPECT_TRUE(!fs::exists(out) || filesUnder(out).empty());
  }
}

}  // namespace
