// The canvas as terminal text: the codes written, and what an independent terminal emulator
// (pyte) shows of them, cell for cell.

#include "canvas/terminal_text.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "session/scene.h"

namespace tapestra::canvas {
namespace {

namespace fs = std::filesystem;

std::string textOf(const CellCanvas& canvas, TerminalColours colours) {
  TerminalText text(canvas, colours);
  std::string out;
  for (std::int64_t r = 0; r < canvas.rows(); ++r) text.appendRow(r, out);
  return out;
}

TEST(TerminalText, CodesOfEachColourMode) {
  CellCanvas canvas(4);
  const ColourId orange = canvas.rgbColour(rgb(255, 128, 0));
  canvas.put(0, 0, {7, 0, 'A'});
  canvas.put(0, 1, {7, 0, 0x01});      // same colours: no code between
  canvas.put(0, 2, {12, 9, 0xDB});     // bright red on bright blue
  canvas.put(0, 3, {orange, 196, 0});  // 24-bit on an xterm colour (the nearest: brown on red)
  canvas.put(2, 0, {1, 6, 0x7F});      // row 1 never drawn
  struct Case {
    TerminalColours colours;
    std::string text;
  };
  const Case cases[] = {
      {TerminalColours::Sixteen,
       "\x1b[37;40mA\u263A\x1b[91;104m\u2588\x1b[33;41m \x1b[0m\n"
       "\x1b[37;40m    \x1b[0m\n"
       "\x1b[34;43m\u2302\x1b[37;40m   \x1b[0m\n"},
      {TerminalColours::Xterm256,
       "\x1b[38;5;248;48;5;16mA\u263A\x1b[38;5;203;48;5;63m\u2588\x1b[38;5;208;48;5;196m "
       "\x1b[0m\n\x1b[38;5;248;48;5;16m    \x1b[0m\n"
       "\x1b[38;5;19;48;5;130m\u2302\x1b[38;5;248;48;5;16m   \x1b[0m\n"},
      {TerminalColours::TrueColour,
       "\x1b[38;2;170;170;170;48;2;0;0;0mA\u263A\x1b[38;2;255;85;85;48;2;85;85;255m\u2588"
       "\x1b[38;2;255;128;0;48;2;255;0;0m \x1b[0m\n"
       "\x1b[38;2;170;170;170;48;2;0;0;0m    \x1b[0m\n"
       "\x1b[38;2;0;0;170;48;2;170;85;0m\u2302\x1b[38;2;170;170;170;48;2;0;0;0m   \x1b[0m\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(textOf(canvas, c.colours), c.text) << int(c.colours);
}

TEST(TerminalText, ColoursFromTheEnvironment) {
  struct Case {
    const char* colorterm;
    const char* term;
    TerminalColours expected;
  };
  const Case cases[] = {
      {"truecolor", "xterm", TerminalColours::TrueColour},
      {"24bit", nullptr, TerminalColours::TrueColour},
      {nullptr, "xterm-256color", TerminalColours::Xterm256},
      {"", "screen-256color", TerminalColours::Xterm256},
      {nullptr, "xterm", TerminalColours::Sixteen},
      {nullptr, nullptr, TerminalColours::Sixteen},
  };
  for (const Case& c : cases)
    EXPECT_EQ(terminalColoursFor(c.colorterm, c.term), c.expected)
        << (c.colorterm ? c.colorterm : "-") << " " << (c.term ? c.term : "-");
}

// pyte's screen of `text`: per cell its code point, foreground and background as pyte names
// them; empty when pyte is not installed.
struct ScreenCell {
  char32_t ch;
  std::string fg, bg;
};

std::vector<ScreenCell> pyteScreen(const std::string& text, int columns, std::int64_t lines) {
  const fs::path dir = fs::temp_directory_path() / ("tapestra_pyte_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "in", std::ios::binary) << text;
  const std::string script = std::string(TAPESTRA_TEST_DATA) + "/../canvas/terminal_screen.py";
  const std::string cmd = "/usr/bin/python3 " + script + " " + std::to_string(columns) + " " +
                          std::to_string(lines) + " <" + (dir / "in").string() + " >" +
                          (dir / "out").string();
  const int rc = std::system(cmd.c_str());
  std::vector<ScreenCell> cells;
  if (WIFEXITED(rc) && WEXITSTATUS(rc) == 0) {
    std::ifstream in(dir / "out");
    unsigned long ch = 0;
    std::string fg, bg;
    while (in >> ch >> fg >> bg) cells.push_back({char32_t(ch), fg, bg});
  }
  fs::remove_all(dir);
  return cells;
}

bool havePyte() {
  return std::system("/usr/bin/python3 -c 'import pyte' >/dev/null 2>&1") == 0;
}

std::string hex(Color c) {
  char s[8];
  std::snprintf(s, sizeof s, "%02x%02x%02x", redOf(c), greenOf(c), blueOf(c));
  return s;
}

int nearestPalette(const CellCanvas& canvas, Color c) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    const Color p = canvas.palette()[std::size_t(i)];
    const long dr = long(redOf(p)) - redOf(c), dg = long(greenOf(p)) - greenOf(c),
               db = long(blueOf(p)) - blueOf(c);
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// What pyte should show of a colour in each mode. pyte names the sixteen by their SGR names and
// gives bright ones (90-97, 100-107) the same names, so only the base colour is compared there.
std::string expectedColour(const CellCanvas& canvas, ColourId id, TerminalColours colours) {
  static const char* const names[8] = {"black", "blue",    "green", "cyan",
                                       "red",   "magenta", "brown", "white"};
  switch (colours) {
    case TerminalColours::Sixteen:
      return names[(id < 16 ? id : nearestPalette(canvas, canvas.colour(id))) & 7];
    case TerminalColours::Xterm256:
      return hex(xtermColour(id >= 16 && id < 256 ? id : nearestXtermColour(canvas.colour(id))));
    case TerminalColours::TrueColour:
      return hex(canvas.colour(id));
  }
  return {};
}

// Every cell of `canvas` as pyte shows `text`; the number of cells that differ, the first few
// reported.
int compareWithPyte(const CellCanvas& canvas, TerminalColours colours, const std::string& what,
                    std::int64_t rows) {
  const std::string text = [&] {
    TerminalText t(canvas, colours);
    std::string out;
    for (std::int64_t r = 0; r < rows; ++r) t.appendRow(r, out);
    return out;
  }();
  // One line more than the rows, for the last newline.
  const auto screen = pyteScreen(text, canvas.width(), rows + 1);
  EXPECT_EQ(screen.size(), std::size_t(canvas.width() * (rows + 1))) << what;
  if (screen.size() != std::size_t(canvas.width() * (rows + 1))) return 1;
  int differing = 0;
  for (std::int64_t r = 0; r < rows; ++r)
    for (int c = 0; c < canvas.width(); ++c) {
      const Cell cell = canvas.at(r, c);
      const ScreenCell& shown = screen[std::size_t(r * canvas.width() + c)];
      const char32_t ch = cell.ch == 0 ? U' ' : cp437ToUnicode(cell.ch);
      const std::string fg = expectedColour(canvas, cell.fg, colours);
      const std::string bg = expectedColour(canvas, cell.bg, colours);
      if (shown.ch != ch || shown.fg != fg || shown.bg != bg) {
        if (++differing <= 5)
          ADD_FAILURE() << what << " row " << r << " column " << c << ": pyte shows U+" << std::hex
                        << unsigned(shown.ch) << " " << shown.fg << " on " << shown.bg
                        << ", the canvas U+" << unsigned(ch) << " " << fg << " on " << bg;
      }
    }
  // The line after the last row stays blank: no colour leaks past a row's end.
  for (int c = 0; c < canvas.width(); ++c) {
    const ScreenCell& after = screen[std::size_t(rows * canvas.width() + c)];
    EXPECT_EQ(after.bg, "default") << what;
  }
  return differing;
}

TEST(TerminalText, PyteShowsEveryLetterAndColour) {
  if (!havePyte()) GTEST_SKIP() << "python3-pyte is not installed: the terminal test is skipped";
  CellCanvas canvas(37);
  std::vector<ColourId> ids;
  for (ColourId i = 0; i < 16; ++i) ids.push_back(i);
  for (ColourId i : {16, 21, 100, 196, 231, 232, 244, 255}) ids.push_back(i);
  for (Color c : {rgb(1, 2, 3), rgb(255, 128, 0), rgb(170, 85, 0), rgb(90, 200, 250)})
    ids.push_back(canvas.rgbColour(c));
  // Every byte, each in changing colours, and a row left undrawn.
  for (int i = 0; i < 37 * 9; ++i) {
    const std::int64_t row = i / 37 >= 5 ? i / 37 + 1 : i / 37;
    canvas.put(row, i % 37,
               {ids[std::size_t(i) % ids.size()], ids[std::size_t(i * 7 + 3) % ids.size()],
                std::uint8_t(i % 256)});
  }
  for (auto colours :
       {TerminalColours::Sixteen, TerminalColours::Xterm256, TerminalColours::TrueColour})
    EXPECT_EQ(
        compareWithPyte(canvas, colours, "mode " + std::to_string(int(colours)), canvas.rows()), 0);
}

TEST(TerminalText, PyteShowsTheCorpusAsTheCanvasHoldsIt) {
  if (!havePyte()) GTEST_SKIP() << "python3-pyte is not installed: the terminal test is skipped";
  const fs::path corpus = TAPESTRA_CORPUS;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << corpus << " is absent: the corpus test is skipped";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(corpus))
    if (e.is_regular_file() && e.path().extension() != ".tsv" && e.path().extension() != ".md")
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  // A spread of the collection, the top of each piece: pyte takes a while per cell.
  for (std::size_t i = 0; i < files.size(); i += 8) {
    session::SceneBuilder scene(files[i].string(), {});
    scene.finish();
    EXPECT_EQ(
        compareWithPyte(scene.canvas(), TerminalColours::TrueColour, files[i].filename().string(),
                        std::min<std::int64_t>(scene.canvas().rows(), 60)),
        0);
  }
}

}  // namespace
}  // namespace tapestra::canvas
