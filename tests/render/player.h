#pragma once
// An engine with the fake host and painter, after the window's start and the File command,
// ready to play bytes from memory; plus helpers to look at cells of the page picture.

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stream.h"
#include "render/engine.h"
#include "render/fake_host.h"

namespace tapestra::render::testing {

inline std::string esc(std::string_view s) {
  return "\x1b" + std::string(s);
}

// A table row: what playing `input` leaves the cursor at.
struct CursorCase {
  const char* name;
  std::string input;
  int col, row;
};

// A random file of text, line ends, colours, cursor moves, clears and boxes, for comparing two
// ways of drawing the same playback.
inline std::string generateArt(std::mt19937& rng, int tokens) {
  std::string s;
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  auto num = [&](int lo, int hi) { return std::to_string(lo + pick(hi - lo + 1)); };
  for (int i = 0; i < tokens; ++i) {
    const int k = pick(100);
    if (k < 30) {
      const int n = 1 + pick(pick(4) == 0 ? 90 : 20);
      for (int j = 0; j < n; ++j) {
        const int b = pick(10) == 0 ? pick(256) : 32 + pick(95);
        s.push_back(b == 27 ? 'e' : char(b));
      }
    } else if (k < 55) {
      s += "\r\n";
    } else if (k < 60) {
      s += pick(2) ? "\r" : "\n";
    } else if (k < 68) {
      s += esc("[" + num(0, 47) + ";" + num(0, 47) + "m");
    } else if (k < 72) {
      s += esc("[" + num(-3, 30) + "ABCD"[pick(4)]);
    } else if (k < 76) {
      s += esc("[" + num(-1, 30) + ";" + num(-1, 85) + "H");
    } else if (k < 78) {
      s += esc("[H");
    } else if (k < 80) {
      s += esc("[K");
    } else if (k < 81) {
      s += esc("[2J");
    } else if (k < 84) {
      s += esc(pick(2) ? "[s" : "[u");
    } else if (k < 85) {
      s += esc("[?7h");  // a box: the activation may change the cell size mid-playback
    } else if (k < 87) {
      s += esc("[" + num(20, 60) + "B");
    } else if (k < 89) {
      s += std::string(std::size_t(2 + pick(40)), '\r');  // rows passed without text
    } else {
      s += "x\r\n";
    }
  }
  return s;
}

struct Player {
  explicit Player(Size probe = {4, 6}, EngineOptions options = {})
      : painter(std::make_shared<PatternPainter>(probe)), engine(host, painter, options) {
    engine.activate();
    engine.chooseFile("memory");
    engine.setPageFileBase("page");
    engine.fitViewToPageImage();
  }
  void play(std::string_view bytes) {
    MemoryStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    engine.play(in);
  }
  const RenderState& state() const { return engine.state(); }

  FakeHost host;
  std::shared_ptr<PatternPainter> painter;
  Engine engine;
};

// The cell as painting afresh gives it: the probe painted W x H, copied into the cell.
inline Bitmap freshCell(const GlyphPainter& painter, std::uint8_t byte, Color fg, Color bg,
                        FontStyle style, Size cell) {
  const Size p = painter.probeSize();
  Bitmap probe(p.width, p.height);
  painter.paint(probe, byte, fg, bg, style);
  Bitmap out(cell.width, cell.height);
  copyRect(out, Rect{0, 0, cell.width, cell.height}, probe, Rect{0, 0, p.width, p.height});
  return out;
}

// Whether the cell (col, row) of the picture holds exactly `cell` (clipped to the picture).
inline bool cellIs(const Bitmap& pic, int col, int row, const Bitmap& cell) {
  for (int y = 0; y < cell.height(); ++y)
    for (int x = 0; x < cell.width(); ++x) {
      const int px = col * cell.width() + x, py = row * cell.height() + y;
      if (px < 0 || py < 0 || px >= pic.width() || py >= pic.height()) continue;
      if (pic.pixel(px, py) != cell.pixel(x, y)) return false;
    }
  return true;
}

// Whether every pixel of the cell is `c`.
inline bool cellAll(const Bitmap& pic, int col, int row, Size cell, Color c) {
  Bitmap plain(cell.width, cell.height);
  plain.fill(c);
  return cellIs(pic, col, row, plain);
}

inline bool allBlack(const Bitmap& pic) {
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x)
      if (pic.pixel(x, y) != kBlack) return false;
  return true;
}

inline bool samePixels(const Bitmap& a, const Bitmap& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

}  // namespace tapestra::render::testing
