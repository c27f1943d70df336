// tapestra-cli info FILE [--json]: the file's size, where its art ends, the metadata record with
// its comments, and what the record says that is not so.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "canvas/art_hints.h"
#include "cli/commands.h"
#include "platform/font_lookup.h"
#include "platform/stream.h"
#include "platform/terminal_text.h"
#include "render/sauce_json.h"
#include "render/sauce_record.h"
#include "session/scene.h"

namespace tapestra::cli {

namespace {

// Fields may hold a NUL or, in the file's name, control bytes: printed escaped, never cut off.
void line(const char* key, const std::string& value) {
  std::printf("%-15s %s\n", key, terminalSafe(value).c_str());
}

// The format a file is read as and the cells its art fills, as the canvas reads it; the reason
// instead when the art cannot be read.
struct ArtFound {
  canvas::ArtFormat format = canvas::ArtFormat::Ansi;
  int columns = 0;
  std::int64_t rows = 0;
  std::string error;
};

ArtFound findArt(const std::string& file) {
  ArtFound found;
  try {
    found.format = session::sceneFormat(file);
    session::SceneOptions options;
    options.format = found.format;
    session::SceneBuilder scene(file, options);
    scene.finish();
    found.columns = scene.canvas().width();
    found.rows = scene.canvas().rows();
  } catch (const std::exception& e) {
    found.error = e.what();
  }
  return found;
}

void printText(const std::string& file, const render::SauceInfo& info, const ArtFound& art) {
  line("file:", file);
  line("bytes:", std::to_string(info.fileBytes));
  line("art bytes:", std::to_string(info.artBytes));
  line("format:", std::string(canvas::formatTitle(art.format)) + " (" +
                      std::string(canvas::formatName(art.format)) + ")");
  line("size:", art.error.empty()
                    ? std::to_string(art.columns) + " x " + std::to_string(art.rows) + " cells"
                    : "not found: " + art.error);
  const auto& r = info.record;
  if (!r) {
    std::printf("No SAUCE record.\n");
  } else {
    line("title:", r->title);
    line("author:", r->author);
    line("group:", r->group);
    line("date:", r->date);
    line("file size:", std::to_string(r->fileSize));
    line("data type:", std::to_string(r->dataType));
    line("file type:", std::to_string(r->fileType));
    line("tinfo:", std::to_string(r->tinfo[0]) + " " + std::to_string(r->tinfo[1]) + " " +
                       std::to_string(r->tinfo[2]) + " " + std::to_string(r->tinfo[3]));
    line("font:", r->tinfos);
    line("ice colors:", r->iceColors() ? "yes" : "no");
    const int spacing = r->letterSpacing();
    line("letter spacing:", spacing ? std::to_string(spacing) + " pixels" : "not given");
    line("aspect:", render::aspectName(r->aspect()));
    line("comments:", std::to_string(r->comments.size()));
    for (const std::string& c : r->comments) std::printf("  %s\n", terminalSafe(c).c_str());
  }
  for (const std::string& w : info.warnings) std::printf("warning: %s\n", terminalSafe(w).c_str());
}

// What render and the Scene view take from the record when every hint is auto.
canvas::ArtHints autoHints(const render::SauceInfo& info) {
  return canvas::resolveHints(canvas::HintChoices{}, info.record, kConsoleFontDir);
}

void printHints(const canvas::ArtHints& h) {
  line("render hints:", std::to_string(h.columns) + " columns, iCE colours " +
                            (h.ice ? "on" : "off") + ", " + std::to_string(h.spacing) +
                            "-pixel letters, legacy aspect " + (h.legacyAspect ? "on" : "off") +
                            ", font " + h.font);
  for (const std::string& w : h.warnings) std::printf("warning: %s\n", terminalSafe(w).c_str());
}

int runInfo(const std::string& file, bool json) {
  render::SauceInfo info;
  try {
    std::error_code ec;
    // A folder opens for reading on Linux but has no bytes to give.
    if (std::filesystem::is_directory(file, ec))
      throw StreamError("Cannot read file \"" + file + "\": it is a folder");
    FileStream in(file, FileStream::Mode::Read);
    info = render::readSauce(in);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tapestra-cli info: %s\n", terminalSafe(e.what()).c_str());
    return 1;
  }
  // The JSON is the object that the batch's index holds for every file, with the format and the
  // size of the art besides (the batch does not read the art twice for them); the hints a
  // batch --render used are in its index lines.
  const ArtFound art = findArt(file);
  if (json) {
    auto object = render::sauceInfoJson(file, info);
    object["format"] = std::string(canvas::formatName(art.format));
    object["format_name"] = std::string(canvas::formatTitle(art.format));
    if (art.error.empty()) {
      object["columns"] = art.columns;
      object["rows"] = art.rows;
    } else {
      object["size_error"] = art.error;
    }
    std::printf("%s\n", object.dump(2).c_str());
  } else {
    printText(file, info, art);
    printHints(autoHints(info));
  }
  return 0;
}

}  // namespace

void addInfoCommand(CLI::App& app, int& status) {
  struct Options {
    std::string file;
    bool json = false;
  };
  auto o = std::make_shared<Options>();
  CLI::App* info = app.add_subcommand(
      "info",
      "Prints the file's size, where the art ends, its format and the cells its art fills, "
      "every field of its SAUCE record with the comments and the warnings about the record, and "
      "the hints render takes from it");
  info->add_option("FILE", o->file, "the art file")->required();
  info->add_flag("--json", o->json, "one JSON object instead of the text");
  info->callback([o, &status] { status = runInfo(o->file, o->json); });
}

}  // namespace tapestra::cli
