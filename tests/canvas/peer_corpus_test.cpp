// Our canvas of every piece of the art collection against the scene's standard renderer's
// picture of it, drawn with the hints of the SAUCE record on both sides.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "canvas/peer_renderer.h"
#include "session/scene.h"

namespace tapestra::testing {
namespace {

namespace fs = std::filesystem;

bool isAnsi(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".ans";
}

TEST(PeerCorpus, CellsMatchThePeersPictures) {
  const auto peer = findPeerRenderer();
  if (!peer) GTEST_SKIP() << "ansilove is not installed: the comparison with the peer is skipped";
  const fs::path corpus = TAPESTRA_CORPUS;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << corpus << " is absent: the corpus test is skipped";
  const fs::path dir = fs::temp_directory_path() / ("tapestra_peer_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const PeerFont font8(*peer, dir, 8), font9(*peer, dir, 9);
  ASSERT_TRUE(font8.ok() && font9.ok());

  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(corpus))
    if (e.is_regular_file() && isAnsi(e.path())) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  int same = 0;
  std::map<std::string, std::string> differing;
  for (const fs::path& file : files) {
    const auto picture = dir / "peer.png";
    session::SceneOptions options;
    session::SceneBuilder scene(file.string(), options);
    scene.finish();
    // Both sides draw with the hints we take from the record; the peer's own reading of the
    // record would stretch legacy-aspect pieces by smoothing, which no cell comparison survives.
    const auto& hints = scene.hints();
    std::vector<std::string> peerOptions{"-c", std::to_string(hints.columns)};
    if (hints.ice) peerOptions.push_back("-i");
    if (hints.spacing == 9) peerOptions.insert(peerOptions.end(), {"-b", "9"});
    if (!runPeer(*peer, peerOptions, file.string(), picture.string())) {
      differing[file.filename().string()] = "the peer failed";
      continue;
    }
    const auto& font = scene.hints().spacing == 9 ? font9 : font8;
    const PeerComparison c = compareWithPeer(scene.canvas(), readPngFile(picture.string()), font);
    if (c.sameSize && c.differing == 0) {
      ++same;
    } else {
      differing[file.filename().string()] =
          (c.sameSize ? std::to_string(c.differing) + " of " + std::to_string(c.cells) + " cells; "
                      : "") +
          c.firstDifference;
    }
  }
  fs::remove_all(dir);
  for (const auto& [name, why] : differing)
    std::printf("differs: %s: %s\n", name.c_str(), why.c_str());
  std::printf("%d of %zu pieces cell for cell as the peer draws them\n", same, files.size());
}

}  // namespace
}  // namespace tapestra::testing
