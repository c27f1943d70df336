// Where the scene's standard renderer is plainly wrong, and what we draw instead: one small
// fixture each. Our cells are checked always; with the peer installed, its picture is checked to
// differ from our cells, so that a fixed peer shows up here.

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

// One expected cell, with row and column counted from 0. The colour ids are the canvas's own:
// below 16 they index its palette, 16 to 255 are xterm colours, and the 256 and 258 of the 24-bit
// fixture lie beyond both.
struct Cellat {
  std::int64_t row;
  int column;
  char ch;
  canvas::ColourId fg, bg;
};

// The text in peerDoes completes the failure message "the peer no longer ...", so it has to start
// with a verb in the present tense. The row count must match exactly, while ours names just the
// telling cells; a wrong cell elsewhere goes unnoticed here.
struct Departure {
  const char* fixture;
  const char* peerDoes;
  std::int64_t rows;
  std::vector<Cellat> ours;
};

const std::vector<Departure>& departures() {
  static const std::vector<Departure> all = {
      {"peer-lone-cr",
       "ignores a carriage return without a line feed",
       1,
       {{0, 0, 'X', 7, 0}, {0, 2, 'M', 7, 0}, {0, 5, ' ', 7, 0}}},
      {"peer-last-byte",
       "drops the last byte of the art when no 0x1A precedes the record",
       1,
       {{0, 3, 'D', 7, 4}}},
      {"peer-erase-line", "ignores ESC[K", 2, {{0, 0, ' ', 7, 0}, {1, 3, 'J', 7, 0}}},
      {"peer-insert",
       "loses the text after ESC[@",
       2,
       {{0, 1, 'Z', 7, 0}, {0, 3, 'B', 7, 0}, {1, 0, 'r', 7, 0}}},
      {"peer-24-bit",
       "draws 24-bit and xterm colours grey",
       1,
       {{0, 1, 'B', 256, 0}, {0, 4, 'E', 196, 258}, {0, 5, 'F', 12, 258}}},
      {"peer-sgr-ends",
       "ignores SGR 22, 2, 39, 49 and 8",
       1,
       {{0, 1, 'B', 4, 0},
        {0, 2, 'C', 4, 0},
        {0, 3, 'D', 7, 0},
        {0, 4, 'E', 7, 0},
        {0, 5, 'F', 0, 0}}},
      {"peer-next-line",
       "prints E, F and d as text",
       3,
       {{1, 0, 'D', 7, 0}, {2, 0, 'C', 7, 0}, {2, 1, 'E', 7, 0}}},
      {"peer-forward-edge",
       "wraps ESC[C past the right edge onto the next row",
       2,
       {{0, 79, 'X', 7, 0}, {1, 0, 'Y', 7, 0}}},
      {"peer-tab",
       "moves a tab eight columns instead of to the next tab stop",
       1,
       {{0, 8, 'B', 7, 0}}},
      {"peer-metadata-without-marker",
       "draws the comment block and the record as text when no 0x1A precedes them",
       1,
       {{0, 0, 'A', 7, 0}}},
  };
  return all;
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Departure.
// Without it a failing case would be printed as a dump of raw bytes.
void PrintTo(const Departure& d, std::ostream* os) {
  *os << d.fixture;
}

class PeerDeparture : public ::testing::TestWithParam<Departure> {};

TEST_P(PeerDeparture, OurCellsAreTheSoundOnesAndThePeerDiffers) {
  const Departure& d = GetParam();
  const std::string file = std::string(TAPESTRA_TEST_DATA) + "/canvas/" + d.fixture + ".ans";
  session::SceneBuilder scene(file, session::SceneOptions{});
  scene.finish();
  const canvas::CellCanvas& canvas = scene.canvas();
  EXPECT_EQ(canvas.rows(), d.rows);
  for (const Cellat& c : d.ours) {
    const canvas::Cell got = canvas.at(c.row, c.column);
    // The cast is needed because char may be signed, and braces reject a narrowing conversion.
    // EXPECT rather than ASSERT lets one run report all the wrong cells of a fixture.
    EXPECT_EQ(got, (canvas::Cell{c.fg, c.bg, std::uint8_t(c.ch)}))
        << "row " << c.row << " column " << c.column << ": character " << int(got.ch) << " colours "
        << got.fg << "/" << got.bg;
  }
  const auto peer = findPeerRenderer();
  // Our cells are already checked by now, and gtest still reports a test with failed expectations
  // as failed when it is skipped afterwards.
  if (!peer) GTEST_SKIP() << "ansilove is not installed: its side is not checked";
  // Process id and fixture name together keep cases that run in parallel from overwriting each
  // other's pictures.
  const fs::path dir = fs::temp_directory_path() /
                       ("tapestra_departure_" + std::to_string(::getpid()) + "_" + d.fixture);
  fs::create_directories(dir);
  const PeerFont font(*peer, dir, 8);
  ASSERT_TRUE(font.ok());
  const auto picture = (dir / "peer.png").string();
  ASSERT_TRUE(runPeer(*peer, {}, file, picture));
  const PeerComparison c = compareWithPeer(canvas, readPngFile(picture), font);
  fs::remove_all(dir);
  // A picture of another size counts as a departure too. compareWithPeer returns before looking at
  // cells then, so differing is still 0 and sameSize must be asked as well.
  EXPECT_TRUE(!c.sameSize || c.differing > 0) << "the peer no longer " << d.peerDoes;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PeerDeparture, ::testing::ValuesIn(departures()),
                         [](const auto& info) {
                           std::string name = info.param.fixture;
                           // gtest allows only letters, digits and underscores in parameter names,
                           // so "peer-lone-cr" becomes "peer_lone_cr". Names must also be unique,
                           // so a fixture can be listed once only.
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace tapestra::testing
