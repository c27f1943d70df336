// tapestra-cli render FILE --out OUT.png: the whole piece as one picture, drawn as the scene
// draws it.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/scene_args.h"
#include "platform/terminal_text.h"
#include "session/scene.h"

namespace tapestra::cli {

namespace {

struct RenderArgs {
  std::string file;
  std::string out;
  SceneArgs scene;
  int scale = 1;
  std::string format;
  bool allBytes = false;
};

int runRender(const RenderArgs& a) {
  try {
    std::error_code ec;
    if (std::filesystem::is_directory(a.file, ec))
      throw StreamError("Cannot read file \"" + a.file + "\": it is a folder");
    session::SceneOptions options;
    options.hints = a.scene.choices();
    options.allBytes = a.allBytes;
    options.format = a.scene.format();
    session::SceneBuilder scene(a.file, options);
    for (const std::string& w : scene.hints().warnings)
      std::fprintf(stderr, "tapestra-cli render: warning: %s\n", terminalSafe(w).c_str());
    scene.finish();
    const auto format = a.format.empty()    ? session::pictureFormatFor(a.out)
                        : a.format == "gif" ? session::PictureFormat::Gif
                                            : session::PictureFormat::Png;
    const session::ScenePicture picture = session::writeScenePicture(scene, a.scale, format, a.out);
    std::printf("%s: %d x %d pixels, %d colours\n", terminalSafe(a.out).c_str(), picture.width,
                picture.height, picture.colours);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tapestra-cli render: %s\n", terminalSafe(e.what()).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

void addRenderCommand(CLI::App& app, int& status) {
  auto a = std::make_shared<RenderArgs>();
  CLI::App* render = app.add_subcommand(
      "render",
      "Draws the whole piece as one picture, as the scene draws it: the width, iCE colours, "
      "letter spacing, aspect and font its SAUCE record asks for, in the VGA palette (or the "
      "file's own palette and font)");
  render
      ->add_option("FILE", a->file,
                   "the art: ANSI, plain text, BIN, XBin, ArtWorx, iCE Draw, PCBoard, TundraDraw "
                   "or Avatar")
      ->required();
  render
      ->add_option("--out", a->out, "the picture to write (PNG, or GIF by --format or a .gif name)")
      ->required()
      ->type_name("OUT.png");
  addSceneOptions(*render, a->scene);
  render->add_option("--scale", a->scale, "every pixel drawn as N x N pixels (1 to 8)")
      ->type_name("N")
      ->check(CLI::Range(1, canvas::kMaxScale));
  render
      ->add_option("--format", a->format,
                   "png (a palette PNG of exactly the colours used) or gif; default by the "
                   "name of --out, else png")
      ->type_name("png|gif")
      ->check(CLI::IsMember({"png", "gif"}));
  render->add_flag("--all-bytes", a->allBytes,
                   "draw every byte of a file that ends with a SAUCE record, the record too "
                   "(by default the drawing ends where the art ends)");
  render->callback([a, &status] { status = endRun(runRender(*a)); });
}

}  // namespace tapestra::cli
