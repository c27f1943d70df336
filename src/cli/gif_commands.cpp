// tapestra-cli gif-info FILE.gif: what the reader makes of a file, with its warnings.
// tapestra-cli gif-draw FILE.gif OUT.bmp [--size WxH]: the still drawing of a file as a BMP.

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/size_arg.h"
#include "gif/gif_image.h"
#include "platform/bmp.h"

namespace tapestra::cli {

namespace {

using gif::TGIFImage;

// Loads the file; warnings are collected in order. Raises what the reader raises.
void load(TGIFImage& image, const std::string& path, std::vector<std::string>& warnings) {
  image.OnWarning = [&warnings](const gif::TPersistent*, gif::TGIFSeverity,
                                const std::string& message) { warnings.push_back(message); };
  image.LoadFromFile(path);
}

void printWarnings(const std::vector<std::string>& warnings) {
  for (const std::string& w : warnings) std::printf("warning: %s\n", w.c_str());
}

int fail(const std::vector<std::string>& warnings, const std::exception& e) {
  printWarnings(warnings);
  std::fflush(stdout);
  std::fprintf(stderr, "error: %s\n", e.what());
  return 1;
}

const char* versionText(gif::TGIFVersion v) {
  switch (v) {
    case gif::TGIFVersion::GIF87a:
      return "87a";
    case gif::TGIFVersion::GIF89a:
      return "89a";
    default:
      return "unknown";
  }
}

std::string identText(const gif::TGIFApplicationRec& ident) {
  std::string s;
  for (std::uint8_t c : ident) s += (c >= 0x20 && c < 0x7F) ? char(c) : '?';
  return s;
}

std::string extensionText(const gif::TGIFExtension& e) {
  if (auto* g = dynamic_cast<const gif::TGIFGraphicControlExtension*>(&e)) {
    std::string s = "graphic control (delay " + std::to_string(g->DelayTime * 10) +
                    " ms, disposal " + std::to_string(g->Disposal());
    if (g->Transparent()) s += ", transparent " + std::to_string(g->TransparentColorIndex);
    return s + ")";
  }
  if (dynamic_cast<const gif::TGIFTextExtension*>(&e)) return "plain text";
  if (dynamic_cast<const gif::TGIFCommentExtension*>(&e)) return "comment";
  if (auto* l = dynamic_cast<const gif::TGIFAppExtNSLoop*>(&e))
    return "loop " + std::to_string(l->LoopCount) + " (" + identText(l->Ident) + ")";
  if (auto* a = dynamic_cast<const gif::TGIFApplicationExtension*>(&e))
    return "application " + identText(a->Ident);
  return "extension";
}

}  // namespace

int runGifInfo(const Args& args) {
  if (args.size() != 1) return 2;
  TGIFImage image;
  std::vector<std::string> warnings;
  try {
    load(image, args[0], warnings);
  } catch (const std::exception& e) {
    return fail(warnings, e);
  }
  std::printf("size %dx%d\n", image.Width(), image.Height());
  std::printf("images %d\n", image.Images().Count());
  std::printf("version %s\n", versionText(image.FileVersion()));
  for (int i = 0; i < image.Images().Count(); ++i) {
    const gif::TGIFSubImage& s = *image.Images().SubImages(i);
    std::string line = "image " + std::to_string(i) + ": ";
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

int runGifDraw(const Args& args) {
  std::vector<std::string> files;
  std::optional<Size> size;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--size") {
      if (i + 1 >= args.size() || !(size = parseSize(args[i + 1], 16384))) {
        std::fprintf(stderr, "tapestra-cli: --size wants WxH with sides 1..16384\n");
        return 2;
      }
      ++i;
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) return 2;

  TGIFImage image;
  std::vector<std::string> warnings;
  try {
    load(image, files[0], warnings);
    const Size target = size ? *size : Size{image.Width(), image.Height()};
    if (target.width <= 0 || target.height <= 0) {
      throw gif::GIFException("The logical screen is empty; give the picture a size with --size");
    }
    // As the preview draws it: the default options on a display of more than 8 bits.
    gif::GIFPaletteDisplay = false;
    Bitmap picture(target.width, target.height, PixelFormat::Bits24);
    image.Draw(picture, Rect{0, 0, target.width, target.height});
    writeBmpFile(picture, files[1], 24);
  } catch (const std::exception& e) {
    return fail(warnings, e);
  }
  printWarnings(warnings);
  return 0;
}

}  // namespace tapestra::cli
