#pragma once
// A piece drawn as the scene draws it: the file's bytes filled into a cell canvas of the width
// its metadata asks for, with its iCE colours, letter spacing, aspect and font, and the whole
// canvas written as one picture. The window, `render`, the batch and the gallery all draw
// through it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/art_format.h"
#include "canvas/art_hints.h"
#include "canvas/art_loader.h"
#include "canvas/canvas_raster.h"
#include "canvas/cell_canvas.h"
#include "platform/bitmap_font.h"
#include "platform/font_lookup.h"
#include "platform/png_file.h"
#include "platform/stream.h"
#include "render/sauce_record.h"

namespace tapestra::session {

struct SceneOptions {
  canvas::HintChoices hints;
  // Every byte, the metadata record drawn as text after the art.
  bool allBytes = false;
  std::string consoleDir = kConsoleFontDir;
  // The file's format as the user names it; by default the record's, the signature's or the
  // extension's.
  std::optional<canvas::ArtFormat> format;
  // The name whose ending tells the format when neither the record nor the first bytes do: a
  // pack member's, read from a private copy of another name. Empty: the path's.
  std::string typeName;
};

// The format a file is read as: `chosen` when given, else what its record, its first bytes and
// its name say. Raises StreamError when the file cannot be read.
canvas::ArtFormat sceneFormat(const std::string& path,
                              std::optional<canvas::ArtFormat> chosen = std::nullopt,
                              const std::string& typeName = {});
// The same for a file open already, whose record has been read: `name` is the one whose ending
// counts.
canvas::ArtFormat sceneFormat(FileStream& file, const render::SauceInfo& sauce,
                              const std::string& name);

// Whether the Parts' engine draws the file (ANSI and plain text); the other formats are drawn
// only through the canvas, i.e. the Scene view.
bool drawnByEngine(const std::string& path, const std::string& typeName = {});

// Reads a piece into its canvas, all at once or a few bytes at a time (for a view that shows
// it building up), in whichever format it is. Raises StreamError when the file cannot be read,
// FontError when the font cannot be loaded, canvas::CanvasError when the art passes the
// canvas's limits or the file is broken (cut short, impossible sizes).
class SceneBuilder {
 public:
  SceneBuilder(const std::string& path, const SceneOptions& options);
  SceneBuilder(const SceneBuilder&) = delete;
  SceneBuilder& operator=(const SceneBuilder&) = delete;

  // Takes up to `count` more bytes of the art; false once it has all been read.
  bool step(std::int64_t count);
  void finish() {
    while (step(std::int64_t(1) << 20)) {
    }
  }
  bool done() const { return done_; }
  // Bytes of the art taken so far, and in all.
  std::int64_t bytesRead() const { return read_; }
  std::int64_t artBytes() const { return artBytes_; }

  const render::SauceInfo& sauce() const { return sauce_; }
  canvas::ArtFormat format() const { return format_; }
  const canvas::ArtLayout& layout() const { return layout_; }
  const canvas::ArtHints& hints() const { return hints_; }
  const BitmapFont& font() const { return *font_; }
  const canvas::CellCanvas& canvas() const { return *canvas_; }
  canvas::CellCanvas& canvas() { return *canvas_; }
  canvas::RasterOptions rasterOptions(int scale = 1) const {
    return {hints_.spacing == 9, hints_.legacyAspect, scale};
  }

 private:
  render::SauceInfo sauce_;
  std::unique_ptr<FileStream> file_;
  canvas::ArtFormat format_ = canvas::ArtFormat::Ansi;
  canvas::ArtLayout layout_;
  canvas::ArtHints hints_;
  std::shared_ptr<const BitmapFont> font_;
  std::unique_ptr<canvas::CellCanvas> canvas_;
  std::unique_ptr<canvas::ArtLoader> loader_;
  std::int64_t artBytes_ = 0;
  std::int64_t read_ = 0;
  bool done_ = false;
  std::vector<std::uint8_t> buffer_;
};

enum class PictureFormat { Png, Gif };

// The zlib settings of the scene's PNG pictures.
PngCompression scenePngCompression();

struct ScenePicture {
  int width = 0;
  int height = 0;
  int colours = 0;
};

// Writes the canvas as one picture to `path` (through a temporary file): a palette PNG of
// exactly the colours used (4 bits for up to 16, 8 for up to 256, else 24-bit RGB), drawn and
// encoded row by row; or a GIF through our GIF unit, when the colours fit 256 and the sides
// 65535. Raises canvas::CanvasError, PngError, gif::GIFException or StreamError.
// `threads` deflate the PNG's bands (0: one per core, at most 8).
ScenePicture writeScenePicture(const SceneBuilder& scene, int scale, PictureFormat format,
                               const std::string& path, int threads = 0);
// The same into a stream.
ScenePicture writeScenePicture(const SceneBuilder& scene, int scale, PictureFormat format,
                               Stream& out, int threads = 0);

// Reads the whole piece and writes its picture.
ScenePicture renderScene(const std::string& input, const SceneOptions& options, int scale,
                         PictureFormat format, const std::string& output);

// The format a picture's name asks for: GIF for ".gif" in any case, else PNG.
PictureFormat pictureFormatFor(const std::string& path);

}  // namespace tapestra::session
