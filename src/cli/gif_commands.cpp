// tapestra-cli gif-info FILE.gif: what the reader makes of a file, with its warnings.
// tapestra-cli gif-draw FILE.gif OUT.bmp [--size WxH]: the still drawing of a file as a BMP.

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/size_arg.h"
#include "gif/gif_image.h"
#include "platform/bmp.h"
#include "session/gif_display.h"

namespace tapestra::cli {

namespace {

using gif::GifImage;

// Bounds both sides given with --size. The option's check and the later parseSize() must use the
// same limit, or a size could pass the first and be refused by the second.
constexpr int kMaxDrawSide = 16384;

// Loads the file; warnings are collected in order. Raises what the reader raises.
void load(GifImage& image, const std::string& path, std::vector<std::string>& warnings) {
  // The handler holds a reference to the caller's list and stays on the image after load()
  // returns, so the list must live for as long as the image may still report something.
  image.OnWarning = [&warnings](const gif::GifObject*, gif::GifSeverity,
                                const std::string& message) { warnings.push_back(message); };
  image.LoadFromFile(path);
}

void printWarnings(const std::vector<std::string>& warnings) {
  for (const std::string& w : warnings) std::printf("warning: %s\n", w.c_str());
}

// Warnings gathered before the failure are still printed, since they may explain it. stdout is
// flushed first so that they come before the error when both streams go to the same place.
int fail(const std::vector<std::string>& warnings, const std::exception& e) {
  printWarnings(warnings);
  std::fflush(stdout);
  std::fprintf(stderr, "error: %s\n", e.what());
  return 1;
}

const char* versionText(gif::GifVersion v) {
  switch (v) {
    case gif::GifVersion::GIF87a:
      return "87a";
    case gif::GifVersion::GIF89a:
      return "89a";
    default:
      return "unknown";
  }
}

std::string identText(const gif::GifApplicationRec& ident) {
  std::string s;
  // Bytes from 0x20 to 0x7E are kept and others become "?", so the text has as many characters as
  // the identifier has bytes: 0x41 0x00 gives "A?".
  for (std::uint8_t c : ident) s += (c >= 0x20 && c < 0x7F) ? char(c) : '?';
  return s;
}

std::string extensionText(const gif::GifExtension& e) {
  if (auto* g = dynamic_cast<const gif::GifGraphicControlExtension*>(&e)) {
    // GIF counts delays in hundredths of a second, hence the factor: a DelayTime of 5 prints as 50
    // ms.
    std::string s = "graphic control (delay " + std::to_string(g->DelayTime * 10) +
                    " ms, disposal " + std::to_string(g->Disposal());
    if (g->Transparent()) s += ", transparent " + std::to_string(g->TransparentColorIndex);
    return s + ")";
  }
  if (dynamic_cast<const gif::GifTextExtension*>(&e)) return "plain text";
  if (dynamic_cast<const gif::GifCommentExtension*>(&e)) return "comment";
  // The loop extension is tried before the general application extension; in the other order, an
  // object that matches both casts would lose its loop count.
  if (auto* l = dynamic_cast<const gif::GifAppExtNSLoop*>(&e))
    return "loop " + std::to_string(l->LoopCount) + " (" + identText(l->Ident) + ")";
  if (auto* a = dynamic_cast<const gif::GifApplicationExtension*>(&e))
    return "application " + identText(a->Ident);
  return "extension";
}

int runGifInfo(const std::string& file) {
  GifImage image;
  std::vector<std::string> warnings;
  try {
    // Nothing is printed until the whole file is loaded, so a file that cannot be read gives
    // warnings and an error but no half report.
    load(image, file, warnings);
  } catch (const std::exception& e) {
    return fail(warnings, e);
  }
  std::printf("size %dx%d\n", image.Width(), image.Height());
  std::printf("images %d\n", image.Images().Count());
  std::printf("version %s\n", versionText(image.FileVersion()));
  for (int i = 0; i < image.Images().Count(); ++i) {
    const gif::GifSubImage& s = *image.Images().SubImages(i);
    std::string line = "image " + std::to_string(i) + ": ";
    // An image without a picture keeps its line and its number, and its extensions are still
    // listed.
    if (s.Empty()) {
      line += "no picture";
    } else {
      line += std::to_string(s.Width()) + "x" + std::to_string(s.Height()) + " at " +
              std::to_string(s.Left()) + "," + std::to_string(s.Top()) + ", local table " +
              std::to_string(s.LocalColorTable().EntryCount()) + ", " +
              (s.Interlaced() ? "interlaced" : "not interlaced");
    }
    line += ", extensions: ";
    if (s.Extensions().Count() == 0) line += "none";
    for (int e = 0; e < s.Extensions().Count(); ++e) {
      if (e) line += ", ";
      line += extensionText(*s.Extensions().Extensions(e));
    }
    std::printf("%s\n", line.c_str());
  }
  printWarnings(warnings);
  return 0;
}

int runGifDraw(const std::string& file, const std::string& out, std::optional<Size> size) {
  GifImage image;
  std::vector<std::string> warnings;
  try {
    load(image, file, warnings);
    // Without --size the logical screen decides. It can be zero in a file, which is why the sides
    // are tested before the bitmap is made; the exception raised for that ends in the catch below
    // like a reading error.
    const Size target = size ? *size : Size{image.Width(), image.Height()};
    if (target.width <= 0 || target.height <= 0) {
      throw gif::GIFException("The logical screen is empty; give the picture a size with --size");
    }
    // As the preview draws it: the default options on a display of more than 8 bits.
    session::useScreenDepth(32);
    Bitmap picture(target.width, target.height, PixelFormat::Bits24);
    // The rectangle covers the whole bitmap, so a size from --size sets the drawn size and not
    // just the area around the picture.
    image.Draw(picture, Rect{0, 0, target.width, target.height});
    writeBmpFile(picture, out, 24);
  } catch (const std::exception& e) {
    return fail(warnings, e);
  }
  // Warnings do not change the exit status: once the BMP is written the result is 0.
  printWarnings(warnings);
  return 0;
}

}  // namespace

void addGifInfoCommand(CLI::App& app, int& status) {
  // CLI11 keeps a reference to the string and fills it while parsing, long after this function has
  // returned. The callback's copy of the shared pointer keeps it alive until then; `status` is
  // held by reference and must outlive the parse as well.
  auto file = std::make_shared<std::string>();
  CLI::App* info = app.add_subcommand(
      "gif-info",
      "Prints the logical screen size, the number of images, the GIF version, one "
      "line per image and every warning of the reader");
  info->add_option("FILE", *file, "the GIF file")->required();
  info->callback([file, &status] { status = runGifInfo(*file); });
}

void addGifDrawCommand(CLI::App& app, int& status) {
  struct Options {
    std::string file, out;
    std::optional<std::string> size;
  };
  auto o = std::make_shared<Options>();
  CLI::App* draw = app.add_subcommand(
      "gif-draw", "Draws a GIF (its first frame for animations) into a 24-bit BMP");
  draw->add_option("FILE", o->file, "the GIF file")->required();
  draw->add_option("OUT", o->out, "the BMP file to write")->required();
  // The size stays text here, so that a missing option can be told from a given one: absent,
  // runGifDraw() gets nullopt and uses the logical screen.
  draw->add_option("--size", o->size, "the size drawn at; default the logical screen's")
      ->type_name("WxH")
      ->check(sizeCheck(kMaxDrawSide));
  // The callback runs once the values have been parsed and checked, so parseSize() gets a text
  // that sizeCheck() has already accepted.
  draw->callback([o, &status] {
    status =
        runGifDraw(o->file, o->out, o->size ? parseSize(*o->size, kMaxDrawSide) : std::nullopt);
  });
}

}  // namespace tapestra::cli
