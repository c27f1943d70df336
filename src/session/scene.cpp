#include "session/scene.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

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

SceneBuilder::SceneBuilder(const std::string& path, const SceneOptions& options)
    : sauce_(),
      file_(openArt(path, sauce_)),
      hints_(canvas::resolveHints(options.hints, sauce_.record, options.consoleDir)),
      font_(loadBitmapFont(hints_.font, options.consoleDir)),
      canvas_(hints_.columns),
      // Without a record the marker still ends the art, as DOS took it; --all-bytes draws it.
      interpreter_(canvas_, hints_.ice, !options.allBytes),
      artBytes_(options.allBytes ? sauce_.fileBytes : sauce_.artBytes) {}

bool SceneBuilder::step(std::int64_t count) {
  while (!done_ && count > 0) {
    const std::int64_t left = artBytes_ - read_;
    if (left <= 0) {
      done_ = true;
      break;
    }
    const auto want = std::size_t(std::min<std::int64_t>({count, left, std::int64_t(kReadChunk)}));
    buffer_.resize(want);
    const std::size_t got = file_->read(buffer_.data(), want);
    if (got == 0) {
      // The file got shorter since its size was taken.
      done_ = true;
      break;
    }
    const std::size_t taken = interpreter_.feed(std::span(buffer_.data(), got));
    read_ += std::int64_t(got);
    count -= std::int64_t(got);
    if (taken < got || interpreter_.ended()) done_ = true;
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
    if (raster.colours().size() > 256)
      throw gif::GIFException("The picture has " + std::to_string(raster.colours().size()) +
                              " colours, more than a GIF holds (256); write it as PNG");
    if (raster.width() > 65535 || raster.height() > 65535)
      throw gif::GIFException("The picture is " + std::to_string(raster.width()) + " x " +
                              std::to_string(raster.height()) +
                              " pixels, more than a GIF holds (65535 a side); write it as PNG");
    const std::size_t stride = std::size_t(raster.width());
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
  std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".gif" ? PictureFormat::Gif : PictureFormat::Png;
}

}  // namespace tapestra::session
