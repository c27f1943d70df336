#include "gallery/thumbnail_render.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "canvas/canvas_raster.h"
#include "render/byte_reader.h"
#include "session/headless_host.h"
#include "session/messages.h"
#include "session/scene.h"
#include "session/session.h"

namespace tapestra::gallery {

namespace {

// Boxes become the file's messages, the first page is kept instead of being written (the host is
// its own page sink), and the playback ends right after it.
class ThumbnailHost : public session::CollectingHost,
                      public render::ByteObserver,
                      public render::PageSink {
 public:
  explicit ThumbnailHost(const std::atomic<bool>* cancel)
      : CollectingHost({.playSave = true}), cancel_(cancel) {}

  Bitmap firstPage;

  render::PageSink& pageSink() override { return *this; }
  void writePageFile(const Bitmap& page, const std::string&) override {
    if (firstPage.empty()) firstPage = page;
    requestStop();
  }
  void beforeByte(std::int64_t index) override {
    if (index >= kMaxThumbnailBytes || (cancel_ && cancel_->load(std::memory_order_relaxed)))
      requestStop();
  }

 private:
  const std::atomic<bool>* cancel_;
};

}  // namespace

std::string RenderSettings::key() const {
  // The canvas's pictures depend on the art alone (its own font and width): another kind of key.
  if (scene)
    return "scene thumbnail 1;box " + std::to_string(box.width) + "x" + std::to_string(box.height) +
           (allBytes ? ";all bytes" : ";art bytes");
  std::string k = "thumbnail 1;font " + (painter ? painter->cacheKey() : std::string("?"));
  if (cell) k += ";cell " + std::to_string(cell->width) + "x" + std::to_string(cell->height);
  k += ";box " + std::to_string(box.width) + "x" + std::to_string(box.height);
  k += allBytes ? ";all bytes" : ";art bytes";
  return k;
}

Size RenderSettings::pageSize() const {
  // A scene thumbnail has the shape of the screen the art was drawn on: 80 x 25 letters of 8 x 16.
  if (scene) return {640, 400};
  session::HeadlessHost host;
  session::Session s(host, painter);
  s.engine().activate();
  if (cell) s.set(cell->width, cell->height);
  return s.engine().pageImageSize();
}

Size RenderSettings::thumbnailSize() const {
  return fitInBox(pageSize(), box);
}

Size fitInBox(Size page, Size box) {
  if (page.width <= 0 || page.height <= 0 || box.width <= 0 || box.height <= 0) return {};
  if (page.width <= box.width && page.height <= box.height) return page;
  // The smaller of the two ratios, in whole pixels, never less than one.
  if ((long long)box.width * page.height <= (long long)box.height * page.width) {
    const int h = int((long long)page.height * box.width / page.width);
    // A page of 2000x5 would get height 0 in that box; one row is kept.
    return {box.width, std::max(1, h)};
  }
  const int w = int((long long)page.width * box.height / page.height);
  return {std::max(1, w), box.height};
}

Bitmap shrink(const Bitmap& picture, Size size) {
  Bitmap out(size.width, size.height);
  if (picture.empty() || out.empty()) return out;
  const long long sw = picture.width(), sh = picture.height();
  for (int y = 0; y < size.height; ++y) {
    // Each row covers the source from y0 up to, not including, y1. Shrinking 5 rows to 2 gives 0-1
    // and 2-4, so none is skipped or counted twice. The maximum with y0 + 1 keeps at least one
    // source row when the output is larger than the picture.
    const int y0 = int(y * sh / size.height);
    const int y1 = std::max(y0 + 1, int((y + 1) * sh / size.height));
    Color* row = out.deviceRow(y);
    for (int x = 0; x < size.width; ++x) {
      const int x0 = int(x * sw / size.width);
      const int x1 = std::max(x0 + 1, int((x + 1) * sw / size.width));
      unsigned long r = 0, g = 0, b = 0, n = 0;
      for (int sy = y0; sy < y1 && sy < sh; ++sy)
        for (int sx = x0; sx < x1 && sx < sw; ++sx) {
          const Color c = picture.pixel(sx, sy);
          r += redOf(c);
          g += greenOf(c);
          b += blueOf(c);
          ++n;
        }
      // Adding half of n rounds to the nearest value: a sum of 10 over 4 pixels gives 3, where
      // plain division gives 2.
      row[x] = n ? rgb(std::uint8_t((r + n / 2) / n), std::uint8_t((g + n / 2) / n),
                       std::uint8_t((b + n / 2) / n))
                 : kBlack;
    }
  }
  return out;
}

Bitmap sceneThumbnail(const std::string& path, bool allBytes, Size size,
                      const std::atomic<bool>* cancel, const std::string& typeName) {
  session::SceneOptions options;
  options.allBytes = allBytes;
  options.typeName = typeName;
  session::SceneBuilder scene(path, options);
  Bitmap out(size.width, size.height);
  if (out.empty()) return out;
  // The top of the picture in the thumbnail's shape: read until the art draws below it (as a
  // page thumbnail ends with the first page), so a long piece's canvas is never held whole.
  const long long sw =
      canvas::CanvasRaster(scene.canvas(), scene.font(), scene.rasterOptions(1)).width();
  const long long sh = std::max(1LL, sw * size.height / size.width);
  const auto drawnHeight = [&] {
    const std::int64_t h = scene.canvas().rows() * scene.font().height();
    return scene.hints().legacyAspect ? canvas::legacyAspectHeight(h) : h;
  };
  while (scene.bytesRead() < kMaxThumbnailBytes && drawnHeight() <= sh && scene.step(4096)) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return Bitmap();
  }
  canvas::CanvasRaster raster(scene.canvas(), scene.font(), scene.rasterOptions(1));
  // Averaged as shrink() averages, a source row at a time: a wide piece's crop is never held
  // whole either.
  std::vector<int> x0(std::size_t(size.width)), x1(std::size_t(size.width));
  for (int x = 0; x < size.width; ++x) {
    x0[std::size_t(x)] = int(x * sw / size.width);
    x1[std::size_t(x)] = std::max(x0[std::size_t(x)] + 1, int((x + 1) * sw / size.width));
  }
  std::vector<std::uint8_t> rgbRow(std::size_t(sw) * 3);
  std::vector<unsigned long> sums(std::size_t(size.width) * 3);
  for (int y = 0; y < size.height; ++y) {
    const long long y0 = y * sh / size.height;
    const long long y1 = std::max(y0 + 1, (y + 1) * sh / size.height);
    std::fill(sums.begin(), sums.end(), 0UL);
    for (long long sy = y0; sy < y1 && sy < sh; ++sy) {
      if (sy >= raster.height()) continue;  // black below the piece
      raster.rgbRow(int(sy), rgbRow.data());
      for (int x = 0; x < size.width; ++x) {
        unsigned long* sum = sums.data() + std::size_t(x) * 3;
        for (int sx = x0[std::size_t(x)]; sx < x1[std::size_t(x)] && sx < sw; ++sx) {
          const std::uint8_t* p = rgbRow.data() + std::size_t(sx) * 3;
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
        }
      }
    }
    Color* row = out.deviceRow(y);
    const unsigned long rows = (unsigned long)(std::min(y1, sh) - y0);
    for (int x = 0; x < size.width; ++x) {
      const unsigned long n =
          rows * (unsigned long)(std::min<long long>(x1[std::size_t(x)], sw) - x0[std::size_t(x)]);
      const unsigned long* sum = sums.data() + std::size_t(x) * 3;
      row[x] = n ? rgb(std::uint8_t((sum[0] + n / 2) / n), std::uint8_t((sum[1] + n / 2) / n),
                       std::uint8_t((sum[2] + n / 2) / n))
                 : kBlack;
    }
  }
  return out;
}

Thumbnail renderThumbnail(const std::string& path, const RenderSettings& settings,
                          const std::atomic<bool>* cancel, const std::string& typeName) {
  Thumbnail t;
  try {
    // The page draws ANSI only: the other formats' thumbnails come from the canvas.
    if (settings.scene || !session::drawnByEngine(path, typeName)) {
      t.picture =
          sceneThumbnail(path, settings.allBytes, settings.thumbnailSize(), cancel, typeName);
      if (t.picture.empty()) t.error = "cancelled";
      return t;
    }
    ThumbnailHost host(cancel);
    session::Session s(host, settings.painter);
    s.engine().setPlayAllBytes(settings.allBytes);
    s.engine().setByteObserver(&host);
    std::string openError;
    try {
      s.open(path, settings.cell);
    } catch (const std::exception& e) {
      openError = e.what();
    }
    if (!s.checkFileToPlay()) {
      t.error = !openError.empty() ? openError : "file not found";
      return t;
    }
    s.play();
    if (s.lastPlaybackFailed()) {
      t.error = session::playbackFailure(openError, host.messages);
      return t;
    }
    if (cancel && cancel->load()) {
      t.error = "cancelled";
      return t;
    }
    const Bitmap& page = host.firstPage.empty() ? s.engine().pagePicture() : host.firstPage;
    t.picture = shrink(page, fitInBox(page.size(), settings.box));
  } catch (const std::exception& e) {
    t.picture = Bitmap();
    t.error = e.what();
  }
  return t;
}

}  // namespace tapestra::gallery
