/*
 * Turns an art file into a filled cell canvas and then into a PNG or GIF. The builder's
 * constructor settles all that drawing depends on, in order: the metadata record, the format,
 * where the art ends, the layout, the hints and the font; only then does it make the canvas and
 * the loader that fills it. Later steps feed file bytes to that loader until the art ends. Writing
 * a picture only reads the builder, through a raster made from its canvas and font, so it shows
 * whatever has been fed so far.
 */
#include "session/scene.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

#include "canvas/ansi_interpreter.h"
#include "gif/gif_exception.h"
#include "gif/gif_stream_writer.h"
#include "platform/atomic_file.h"
#include "platform/png_bands.h"

namespace tapestra::session {

namespace {

std::unique_ptr<FileStream> openArt(const std::string& path, render::SauceInfo& sauce) {
  auto file = std::make_unique<FileStream>(path, FileStream::Mode::Read);
  sauce = render::readSauce(*file);
  return file;
}

constexpr std::size_t kReadChunk = 64 * 1024;

// Rows of the raster as the PNG writer takes them, asked from its threads.
class RasterRows : public PngBandSource {
 public:
  RasterRows(const canvas::CanvasRaster& raster, int depth) : raster_(raster), depth_(depth) {}
  // Palette indexes are packed at the given depth, which must match the bit depth set in the PNG
  // layout; 24 stands for RGB and has no palette.
  void fillRow(int y, std::uint8_t* row) const noexcept override {
    if (depth_ == 24)
      raster_.rgbRow(y, row);
    else
      raster_.indexRow(y, row, depth_);
  }

 private:
  const canvas::CanvasRaster& raster_;
  int depth_;
};

}  // namespace

namespace {

// The first `count` bytes of the file from `at`, or as many as it has.
std::vector<std::uint8_t> readAt(FileStream& file, std::int64_t at, std::int64_t count) {
  // A negative count reads nothing, and a read that comes up short shrinks the result, so callers
  // must check the size before they index into it.
  std::vector<std::uint8_t> bytes(std::size_t(std::max<std::int64_t>(count, 0)));
  file.seek(at);
  bytes.resize(file.read(bytes.data(), bytes.size()));
  return bytes;
}

// Where the binary formats' art ends (their data holds 0x1A bytes): where the metadata starts,
// less the end-of-file marker that goes before it.
std::int64_t binaryEnd(FileStream& file, const render::SauceInfo& sauce) {
  // A start of 0 has no byte before it, so it must not reach the read at start - 1. Otherwise one
  // byte decides: with metadata at 1001 and the marker at 1000 the art ends at 1000, without the
  // marker at 1001.
  if (!sauce.record || sauce.metadataStart == 0) return sauce.metadataStart;
  const auto before = readAt(file, sauce.metadataStart - 1, 1);
  return sauce.metadataStart - (before.size() == 1 && before[0] == canvas::kEndOfArt ? 1 : 0);
}

}  // namespace

canvas::ArtFormat sceneFormat(FileStream& file, const render::SauceInfo& sauce,
                              const std::string& name) {
  // Stops at the metadata, so that in a very short file the record's own bytes are not taken for a
  // signature.
  const auto head = readAt(file, 0, std::min<std::int64_t>(16, sauce.metadataStart));
  return canvas::detectFormat(sauce.record, head, name);
}

canvas::ArtFormat sceneFormat(const std::string& path, std::optional<canvas::ArtFormat> chosen,
                              const std::string& typeName) {
  // A chosen format is returned without opening the file, so a missing file goes unnoticed here.
  if (chosen) return *chosen;
  render::SauceInfo sauce;
  auto file = openArt(path, sauce);
  return sceneFormat(*file, sauce, typeName.empty() ? path : typeName);
}

bool drawnByEngine(const std::string& path, const std::string& typeName) {
  const canvas::ArtFormat f = sceneFormat(path, std::nullopt, typeName);
  return f == canvas::ArtFormat::Ansi || f == canvas::ArtFormat::Ascii;
}

// The file is opened in the initializer list, which also fills the metadata; this relies on that
// member being declared before the file. The end of the data is provisional at first, because the
// format decides where the art ends and the head must be read to find the format.
SceneBuilder::SceneBuilder(const std::string& path, const SceneOptions& options)
    : file_(openArt(path, sauce_)) {
  const std::int64_t dataEnd = options.allBytes ? sauce_.fileBytes : binaryEnd(*file_, sauce_);
  std::vector<std::uint8_t> head =
      readAt(*file_, 0, std::min<std::int64_t>(std::int64_t(canvas::kLayoutHeadBytes), dataEnd));
  format_ = options.format
                ? *options.format
                : canvas::detectFormat(sauce_.record, head,
                                       options.typeName.empty() ? path : options.typeName);
  // Text ends at its end marker, as DOS took it.
  artBytes_ = !canvas::isTextFormat(format_) ? dataEnd
              : options.allBytes             ? sauce_.fileBytes
                                             : sauce_.artBytes;
  // A text file may end at its marker, before the provisional end; the layout must not see bytes
  // beyond that.
  if (std::int64_t(head.size()) > artBytes_) head.resize(std::size_t(artBytes_));
  // Capped at the art's length, so the offset of the tail below cannot go negative.
  const std::int64_t tailBytes =
      std::min<std::int64_t>(std::int64_t(canvas::kLayoutTailBytes), artBytes_);
  const std::vector<std::uint8_t> tail = format_ == canvas::ArtFormat::Idf
                                             ? readAt(*file_, artBytes_ - tailBytes, tailBytes)
                                             : std::vector<std::uint8_t>();

  hints_ = canvas::resolveHints(options.hints, sauce_.record, options.consoleDir);
  canvas::LayoutSource source;
  source.head = head;
  source.tail = tail;
  source.artBytes = artBytes_;
  source.record = sauce_.record ? &*sauce_.record : nullptr;
  source.columns = hints_.columns;
  layout_ = canvas::readLayout(format_, source);
  // Here the order is reversed: columns the file fixes itself beat the user's. The hints then take
  // the final width, so that they agree with the canvas.
  if (!layout_.ownColumns && options.hints.columns) layout_.columns = *options.hints.columns;
  hints_.columns = layout_.columns;
  // What the file itself says wins over its record; what the user says wins over both.
  if (layout_.ice && options.hints.ice == canvas::Choice::Auto) hints_.ice = *layout_.ice;
  // Only a font choice left at "auto" gives way to the file's own font. The hints are rewritten to
  // name the font really in use.
  if (layout_.font && options.hints.font == "auto") {
    font_ = layout_.font;
    hints_.font = "embedded";
    hints_.sauceFont.clear();
  } else {
    // A file without a font of its own, for the text mode of 50 or 43 rows: its 8 or 14 pixel
    // font, as the record's font names would pick it.
    if (options.hints.font == "auto" && hints_.sauceFont.empty() &&
        (layout_.fontHeight == 8 || layout_.fontHeight == 14)) {
      const std::string mode = layout_.fontHeight == 8 ? "IBM VGA50" : "IBM EGA";
      const std::string name = canvas::consoleFontFor(mode, options.consoleDir, hints_.warnings);
      if (!name.empty()) hints_.font = name;
    }
    font_ = loadBitmapFont(hints_.font, options.consoleDir);
  }
  canvas_ = std::make_unique<canvas::CellCanvas>(layout_.columns);
  if (layout_.palette) canvas_->setPalette(*layout_.palette);
  // Without a record the marker still ends the art, as DOS took it; --all-bytes draws it.
  loader_ = canvas::makeLoader(format_, *canvas_, layout_, {hints_.ice, !options.allBytes});
  // The header counts as read, so progress is measured over the whole art. If the layout puts the
  // data past the end, say at 11 in an art of 5 bytes, this gives 5 and the first step finishes at
  // once. The seek is needed because the reads above moved the file position.
  read_ = std::min(layout_.dataStart, artBytes_);
  file_->seek(read_);
}

// A count of 100000 is read as 65536 and then 34464 bytes. When the count runs out exactly at the
// end of the data, the result is still true; the next call with a positive count finds nothing
// left, finishes the loader and returns false.
bool SceneBuilder::step(std::int64_t count) {
  while (!done_ && count > 0) {
    const std::int64_t left = std::min(layout_.dataEnd, artBytes_) - read_;
    std::size_t got = 0;
    if (left > 0) {
      const auto want =
          std::size_t(std::min<std::int64_t>({count, left, std::int64_t(kReadChunk)}));
      buffer_.resize(want);
      // Nothing read: the file got shorter since its size was taken.
      got = file_->read(buffer_.data(), want);
    }
    if (got == 0) {
      // Set before the loader finishes, so that if finishing throws, a later step does not run it
      // again.
      done_ = true;
      loader_->finish();
      break;
    }
    const std::size_t taken = loader_->feed(std::span(buffer_.data(), got));
    // Counts what was read, not what the loader took, so the total can pass the point where the
    // art ended.
    read_ += std::int64_t(got);
    count -= std::int64_t(got);
    if (taken < got || loader_->ended()) {
      done_ = true;
      loader_->finish();
    }
  }
  return !done_;
}

PngCompression scenePngCompression() {
  return {6, Z_DEFAULT_STRATEGY};
}

ScenePicture writeScenePicture(const SceneBuilder& scene, int scale, PictureFormat format,
                               Stream& out, int threads) {
  canvas::CanvasRaster raster(scene.canvas(), scene.font(), scene.rasterOptions(scale));
  ScenePicture picture{raster.width(), raster.height(), int(raster.colours().size())};
  if (format == PictureFormat::Gif) {
    // Both limits are checked before the GIF writer exists, so a picture that is refused puts
    // nothing into the stream.
    if (raster.colours().size() > 256)
      throw gif::GIFException("The picture has " + std::to_string(raster.colours().size()) +
                              " colours, more than a GIF holds (256); write it as PNG");
    if (raster.width() > 65535 || raster.height() > 65535)
      throw gif::GIFException("The picture is " + std::to_string(raster.width()) + " x " +
                              std::to_string(raster.height()) +
                              " pixels, more than a GIF holds (65535 a side); write it as PNG");
    const std::size_t stride = std::size_t(raster.width());
    // The GIF path holds one byte per pixel for the whole picture at once: 1000 x 2000 pixels take
    // 2,000,000 bytes. The PNG path asks for its rows as it goes.
    std::vector<std::uint8_t> indexes(stride * std::size_t(raster.height()));
    for (int y = 0; y < raster.height(); ++y) raster.indexRow(y, indexes.data() + stride * y);
    gif::GifStreamWriter writer(out, raster.width(), raster.height(), raster.colours(),
                                std::nullopt);
    gif::GifFrame frame;
    frame.width = raster.width();
    frame.height = raster.height();
    frame.indices = indexes.data();
    frame.stride = stride;
    frame.delay = 0;
    frame.disposal = gif::GifDisposal::None;
    writer.writeFrame(frame);
    writer.finish();
    return picture;
  }
  PngLayout layout;
  layout.width = raster.width();
  layout.height = raster.height();
  layout.compression = scenePngCompression();
  int depth = 24;
  // 16 colours give 4 bits, 17 give 8, and 257 leave the palette unset and the depth at 24.
  if (raster.colours().size() <= 256) {
    layout.palette = raster.colours();
    depth = raster.colours().size() <= 16 ? 4 : 8;
    layout.bitDepth = depth;
  }
  writePngInBands(layout, RasterRows(raster, depth), out, threads);
  return picture;
}

ScenePicture writeScenePicture(const SceneBuilder& scene, int scale, PictureFormat format,
                               const std::string& path, int threads) {
  AtomicFile file(path);
  const ScenePicture picture = writeScenePicture(scene, scale, format, file.stream(), threads);
  // Reached only when the whole picture was written; an exception above skips it.
  file.commit();
  return picture;
}

ScenePicture renderScene(const std::string& input, const SceneOptions& options, int scale,
                         PictureFormat format, const std::string& output) {
  SceneBuilder scene(input, options);
  scene.finish();
  return writeScenePicture(scene, scale, format, output);
}

PictureFormat pictureFormatFor(const std::string& path) {
  // A name shorter than four characters has no ending to compare and means PNG.
  std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".gif" ? PictureFormat::Gif : PictureFormat::Png;
}

}  // namespace tapestra::session
