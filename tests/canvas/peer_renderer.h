#pragma once
// The scene's standard renderer (ansilove) run as a peer: our cells are compared with the
// pictures it draws. Its font is learnt from a picture it draws of all 256 characters, so the
// comparison needs none of its files: a cell matches when the peer's pixels are exactly the
// cell's character in the peer's font, in the cell's two colours.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "canvas/cell_canvas.h"
#include "platform/bitmap.h"
#include "platform/png_file.h"

namespace tapestra::testing {

inline std::optional<std::string> findPeerRenderer() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/ansilove";
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return std::nullopt;
}

// Runs the peer on `input` with `options`, writing `output`; true when it succeeded.
inline bool runPeer(const std::string& peer, const std::vector<std::string>& options,
                    const std::string& input, const std::string& output) {
  std::vector<std::string> args{peer, "-q"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-o", output, input});
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!std::freopen("/dev/null", "w", stdout)) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class PeerFont {
 public:
  // Learns the 8 or 9 pixel wide font by having the peer draw every character.
  PeerFont(const std::string& peer, const std::filesystem::path& dir, int cellWidth)
      : cellWidth_(cellWidth) {
    const auto input = dir / "all-characters.ans", output = dir / "all-characters.png";
    {
      std::ofstream f(input, std::ios::binary);
      f << "\x1b[0m";
      for (int ch = 0; ch < 256; ++ch) f.put(char(drawable(ch) ? ch : '?'));
    }
    std::vector<std::string> options;
    if (cellWidth == 9) options = {"-b", "9"};
    if (!runPeer(peer, options, input.string(), output.string())) return;
    const Bitmap picture = readPngFile(output.string());
    ink_.assign(256 * 16 * std::size_t(cellWidth), 0);
    for (int ch = 0; ch < 256; ++ch) {
      const int left = ch % 80 * cellWidth, top = ch / 80 * 16;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < cellWidth; ++x)
          ink_[index(ch, x, y)] = colorOnly(picture.deviceRow(top + y)[left + x]) != kBlack;
    }
  }
  bool ok() const { return !ink_.empty(); }
  int cellWidth() const { return cellWidth_; }
  // Characters the peer reads as controls: it never draws them.
  static bool drawable(int ch) { return ch != 9 && ch != 10 && ch != 13 && ch != 26 && ch != 27; }
  bool ink(int ch, int x, int y) const { return ink_[index(ch, x, y)]; }

 private:
  std::size_t index(int ch, int x, int y) const {
    return (std::size_t(ch) * 16 + std::size_t(y)) * std::size_t(cellWidth_) + std::size_t(x);
  }
  int cellWidth_;
  std::vector<std::uint8_t> ink_;
};

struct PeerComparison {
  bool sameSize = false;
  std::int64_t cells = 0;
  std::int64_t differing = 0;
  std::string firstDifference;
};

// Compares every cell of `canvas` with the peer's picture of the same piece.
inline PeerComparison compareWithPeer(const canvas::CellCanvas& canvas, const Bitmap& picture,
                                      const PeerFont& font) {
  PeerComparison result;
  const int cw = font.cellWidth();
  const std::int64_t rows = std::max<std::int64_t>(canvas.rows(), 1);
  result.sameSize = picture.width() == canvas.width() * cw && picture.height() == rows * 16;
  if (!result.sameSize) {
    result.firstDifference =
        "size " + std::to_string(picture.width()) + " x " + std::to_string(picture.height()) +
        ", ours " + std::to_string(canvas.width() * cw) + " x " + std::to_string(rows * 16);
    return result;
  }
  for (std::int64_t r = 0; r < rows; ++r) {
    for (int c = 0; c < canvas.width(); ++c) {
      const canvas::Cell cell = canvas.at(r, c);
      ++result.cells;
      const Color fg = canvas.colour(cell.fg), bg = canvas.colour(cell.bg);
      bool same = true;
      for (int y = 0; y < 16 && same; ++y) {
        const std::uint32_t* row = picture.deviceRow(int(r * 16 + y));
        for (int x = 0; x < cw && same; ++x) {
          const Color want = PeerFont::drawable(cell.ch) && font.ink(cell.ch, x, y) ? fg : bg;
          same = PeerFont::drawable(cell.ch) ? colorOnly(row[c * cw + x]) == colorOnly(want) : true;
        }
      }
      if (!same && result.differing++ == 0)
        result.firstDifference = "row " + std::to_string(r) + " column " + std::to_string(c) +
                                 ": ours character " + std::to_string(cell.ch) + " colours " +
                                 std::to_string(cell.fg) + "/" + std::to_string(cell.bg);
    }
  }
  return result;
}

}  // namespace tapestra::testing
