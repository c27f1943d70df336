// Our pictures of the other formats against the scene's standard renderer's: pixel for pixel
// for files with their own palette and font, cell for cell (in the peer's font) for the others.
// Where the peer is plainly wrong, the fixture is listed with the reason and not compared.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "canvas/peer_renderer.h"
#include "session/scene.h"

namespace tapestra::testing {
namespace {

namespace fs = std::filesystem;

// One file and how both sides are told to draw it. The options go to the peer alone and ice to our
// side alone, so the two must ask for the same picture. The defaults at the end let a row of the
// table stop early: Auto, and a comparison by cells.
struct PeerCase {
  const char* file;
  std::vector<std::string> peerOptions;
  canvas::Choice ice = canvas::Choice::Auto;
  bool pixels = false;  // else cells
};

// The file screen.bin is compared here with iCE colours forced on both sides, "-i" for the peer
// and On for us. It is also listed below, because the two differ without them.
const PeerCase kCases[] = {
    {"palette-font.xb", {}, canvas::Choice::Auto, true},
    {"compressed.xb", {}, canvas::Choice::Auto, true},
    {"font8.xb", {}, canvas::Choice::Auto, true},
    {"font512.xb", {}, canvas::Choice::Auto, true},
    {"art.adf", {}, canvas::Choice::Auto, true},
    {"runs.idf", {}, canvas::Choice::Auto, true},
    {"with-record.idf", {}, canvas::Choice::Auto, true},
    {"screen.bin", {"-i"}, canvas::Choice::On},
    {"width40-ice.bin", {"-c", "40", "-i"}, canvas::Choice::Auto},
    {"clear.pcb", {}, canvas::Choice::Auto},
};

// Where the peer draws what the file does not say; each fixture shows it.
const char* const kPeerWrong[][2] = {
    {"blink.xb", "draws the bright backgrounds of iCE colours though the non-blink flag is off"},
    {"screen.bin",
     "without iCE colours draws the background of attributes 0x80-0x8F dark grey (8), not the "
     "black the blink bit leaves"},
    {"codes.pcb",
     "draws @POS:n@ as text, reads any two bytes after @X as colours (CR LF of a line ending in "
     "@X included), fails on @X with no hex digits, tabs 8 columns on instead of to the next "
     "stop"},
    {"narrow.idf", "keeps only the first row of art narrower than 80 columns"},
    {"colour-then-text.tnd",
     "reads a colour command one byte off: the blue is the next character's byte, which is lost"},
    {"colours.tnd", "(follows from the colour commands read one byte off)"},
};

class PeerFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = findPeerRenderer();
    // The skip returns from SetUp, and gtest then leaves out the test body, so the body may
    // dereference peer_ without asking again.
    if (!peer_)
      GTEST_SKIP() << "ansilove is not installed: the comparison with the peer is skipped";
    dir_ = fs::temp_directory_path() / ("tapestra_peer_formats_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // TearDown runs after a skip as well. The directory is named only once the peer is found, so
    // an empty path means there is nothing to remove. It also cleans up when an ASSERT has ended
    // the body early.
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::optional<std::string> peer_;
  fs::path dir_;
};

TEST_F(PeerFormats, SameAsThePeerDrawsThem) {
  // Learnt once for all the cases, as it costs a run of the peer. Only the comparisons by cells
  // use it.
  const PeerFont font(*peer_, dir_, 8);
  ASSERT_TRUE(font.ok());
  const std::string formats = std::string(TAPESTRA_TEST_DATA) + "/formats/";
  for (const PeerCase& c : kCases) {
    SCOPED_TRACE(c.file);
    const auto theirs = dir_ / "peer.png", ours = dir_ / "ours.png";
    // A failed run ends the whole test, since peer.png is reused from case to case and could still
    // hold the previous file's picture.
    ASSERT_TRUE(runPeer(*peer_, c.peerOptions, formats + c.file, theirs.string()));
    session::SceneOptions options;
    options.hints.ice = c.ice;
    session::SceneBuilder scene(formats + c.file, options);
    scene.finish();
    const Bitmap picture = readPngFile(theirs.string());
    if (!c.pixels) {
      // The cells are looked up in the peer's own font, so a difference between its font and ours
      // does not count.
      const PeerComparison result = compareWithPeer(scene.canvas(), picture, font);
      EXPECT_TRUE(result.sameSize && result.differing == 0) << result.firstDifference;
      continue;
    }
    // Our picture takes the way through a PNG file as well, so the writer is tested along with the
    // drawing.
    session::writeScenePicture(scene, 1, session::PictureFormat::Png, ours.string());
    const Bitmap mine = readPngFile(ours.string());
    // The loop below reads the peer's rows by our width and height. Unequal sizes must stop the
    // test here, or it would read outside the smaller picture.
    ASSERT_EQ(mine.width(), picture.width());
    ASSERT_EQ(mine.height(), picture.height());
    // Counted first and checked once, so a bad picture gives one failure with its number of pixels
    // instead of one per pixel.
    std::int64_t differing = 0;
    for (int y = 0; y < mine.height(); ++y)
      for (int x = 0; x < mine.width(); ++x)
        differing += colorOnly(mine.deviceRow(y)[x]) != colorOnly(picture.deviceRow(y)[x]);
    EXPECT_EQ(differing, 0);
  }
  // Printed for the log and not checked: a change in the peer's behaviour on these files does not
  // fail this test.
  for (const auto& [file, why] : kPeerWrong) std::printf("peer departs: %s: %s\n", file, why);
}

}  // namespace
}  // namespace tapestra::testing
