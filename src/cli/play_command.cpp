// tapestra-cli play FILE [--bmp OUT.bmp] [--font NAME|PATH] [--cell WxH] [--slowdown N]
//                        [--play-save BASE] [--stop-at-new-page] [--save OUT.gif]

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

#include "cli/cli_host.h"
#include "cli/commands.h"
#include "gif/save_picture.h"
#include "platform/bitmap_font_painter.h"
#include "platform/bmp.h"
#include "platform/font_lookup.h"
#include "render/engine.h"

namespace tapestra::cli {

namespace {

struct PlayOptions {
  std::string file;
  std::string bmp;
  std::string save;
  std::optional<std::string> font;
  std::optional<Size> cell;
  std::optional<std::string> slowDown;
  std::optional<std::string> playSaveBase;
  bool stopAtNewPage = false;
};

bool parseSide(const std::string& text, int& value) {
  if (text.empty() || text.size() > 4) return false;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  value = std::stoi(text);
  return value >= 1 && value <= 5000;
}

// "WxH" with both sides 1..5000, the range of the Set controls.
std::optional<Size> parseCell(const std::string& text) {
  const auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  Size s;
  if (!parseSide(text.substr(0, x), s.width) || !parseSide(text.substr(x + 1), s.height))
    return std::nullopt;
  return s;
}

bool containsGifEnding(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  return upper.find(".GIF") != std::string::npos;
}

std::optional<PlayOptions> parse(const Args& args) {
  PlayOptions o;
  bool haveFile = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "tapestra-cli: %s needs a value\n", name);
        return std::nullopt;
      }
      return args[++i];
    };
    if (a == "--bmp" || a == "--save" || a == "--font" || a == "--cell" || a == "--slowdown" ||
        a == "--play-save") {
      auto v = value(a.c_str());
      if (!v) return std::nullopt;
      if (a == "--bmp") {
        o.bmp = *v;
      } else if (a == "--save") {
        o.save = *v;
      } else if (a == "--font") {
        o.font = *v;
      } else if (a == "--slowdown") {
        o.slowDown = *v;  // read as the SlowDown field reads its text
      } else if (a == "--play-save") {
        o.playSaveBase = *v;
      } else {
        o.cell = parseCell(*v);
        if (!o.cell) {
          std::fprintf(stderr, "tapestra-cli: --cell wants WxH with sides 1..5000, not \"%s\"\n",
                       v->c_str());
          return std::nullopt;
        }
      }
    } else if (a == "--stop-at-new-page") {
      o.stopAtNewPage = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      std::fprintf(stderr, "tapestra-cli: unknown option \"%s\"\n", a.c_str());
      return std::nullopt;
    } else if (!haveFile) {
      o.file = a;
      haveFile = true;
    } else {
      std::fprintf(stderr, "tapestra-cli: play takes one file\n");
      return std::nullopt;
    }
  }
  if (!haveFile) {
    std::fprintf(stderr, "tapestra-cli: play needs a file\n");
    return std::nullopt;
  }
  return o;
}

}  // namespace

int runPlay(const Args& args) {
  const auto parsed = parse(args);
  if (!parsed) return 2;
  const PlayOptions& o = *parsed;

  std::shared_ptr<const BitmapFont> font;
  try {
    font = o.font ? loadBitmapFont(*o.font) : loadDefaultBitmapFont();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tapestra-cli: %s\n", e.what());
    return 2;
  }

  CliHost::Controls controls;
  if (o.slowDown) controls.slowDown = *o.slowDown;
  controls.stopAtNewPage = o.stopAtNewPage;
  if (o.playSaveBase) {
    // As the Play command takes the save dialog's name: a ".GIF" in it drops the last four.
    controls.playSave = true;
    controls.pageFileBase = *o.playSaveBase;
    if (containsGifEnding(controls.pageFileBase))
      controls.pageFileBase.resize(controls.pageFileBase.size() - 4);
  }
  CliHost host(controls);
  render::Engine engine(host, std::make_shared<BitmapFontPainter>(font));
  host.attach(engine);

  // The window's start: activation, then File, then (optionally) Set, then Play.
  engine.activate();
  try {
    engine.chooseFile(o.file);
    if (o.cell) engine.set(o.cell->width, o.cell->height);
  } catch (const std::exception& e) {
    // As the window's standard error box; the playback then fails on its own.
    std::fprintf(stderr, "tapestra-cli: %s\n", e.what());
  }
  std::error_code ec;
  if (!std::filesystem::exists(o.file, ec)) {
    host.beep();
    std::fputs("File not found.\n", stderr);
    return 1;
  }
  engine.fitViewToPageImage();
  engine.Convert();

  for (render::Label l : {render::Label::Label4, render::Label::Label3, render::Label::Label10}) {
    if (const auto& text = host.label(l)) std::printf("%s\n", text->c_str());
  }
  std::fflush(stdout);

  int status = engine.lastPlaybackFailed() ? 1 : 0;
  if (!o.bmp.empty()) {
    try {
      writeBmpFile(engine.pagePicture(), o.bmp, 24);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tapestra-cli: %s not written: %s\n", o.bmp.c_str(), e.what());
      status = 1;
    }
  }
  if (!o.save.empty()) {
    // The Save command's naming: a name without ".GIF" gets it appended.
    std::string name = o.save;
    if (!containsGifEnding(name)) name += ".GIF";
    try {
      gif::savePictureAsGif(engine.pagePicture(), name);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tapestra-cli: %s not written: %s\n", name.c_str(), e.what());
      status = 1;
    }
  }
  return status;
}

}  // namespace tapestra::cli
