#include "session/scene_recorder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "canvas/canvas_raster.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "platform/atomic_file.h"
#include "platform/webp_animation.h"
#include "session/gif_frames.h"
#include "session/line_clock.h"

namespace tapestra::session {

namespace {

// A GIF frame's rectangle is drawn in bands of rows of at most this many pixels.
constexpr std::int64_t kBandPixels = std::int64_t(8) << 20;
constexpr int kBandDelay = 2;

// The cells the animation shows, as the canvas's rows are kept: in chunks made on the first
// write, a missing chunk blank.
class CellShadow {
 public:
  explicit CellShadow(int width) : width_(width) {}

  const canvas::Cell* row(std::int64_t r) const {
    const auto chunk = std::size_t(r / kChunkRows);
    if (chunk >= chunks_.size() || !chunks_[chunk]) return nullptr;
    return chunks_[chunk].get() + std::size_t(r % kChunkRows) * std::size_t(width_);
  }
  // Row r becomes `cells` (nullptr: blank).
  void set(std::int64_t r, const canvas::Cell* cells) {
    const auto chunk = std::size_t(r / kChunkRows);
    if (!cells && (chunk >= chunks_.size() || !chunks_[chunk])) return;
    if (chunk >= chunks_.size()) chunks_.resize(chunk + 1);
    if (!chunks_[chunk])
      chunks_[chunk].reset(new canvas::Cell[std::size_t(kChunkRows) * std::size_t(width_)]);
    canvas::Cell* to = chunks_[chunk].get() + std::size_t(r % kChunkRows) * std::size_t(width_);
    if (cells)
      std::copy(cells, cells + width_, to);
    else
      std::fill(to, to + width_, canvas::Cell{});
  }

 private:
  static constexpr std::int64_t kChunkRows = 16;
  int width_;
  std::vector<std::unique_ptr<canvas::Cell[]>> chunks_;
};

// The columns [first, end) where two rows of cells differ; first == end when none does.
std::pair<int, int> differingColumns(const canvas::Cell* a, const canvas::Cell* b, int width) {
  if (a == b) return {0, 0};
  const canvas::Cell blank{};
  const auto at = [&](const canvas::Cell* row, int x) -> const canvas::Cell& {
    return row ? row[x] : blank;
  };
  int first = 0;
  while (first < width && at(a, first) == at(b, first)) ++first;
  if (first == width) return {0, 0};
  int end = width;
  while (end > first && at(a, end - 1) == at(b, end - 1)) --end;
  return {first, end};
}

// A frame drawn but not written yet: its delay grows while the frames after it change nothing.
struct HeldFrame {
  Bitmap now, before;
  bool hasBefore = false;
  Rect rect;
  int atX = 0, atY = 0;
};

class SceneAnimation {
 public:
  SceneAnimation(SceneBuilder& scene, Stream& out, const RecordOptions& options,
                 std::int64_t textRows, Size screen, const std::vector<Color>& colours)
      : scene_(scene),
        out_(out),
        raster_(scene.canvas(), scene.font(), rasterOptions(scene, textRows)),
        textRows_(textRows),
        shown_(scene.canvas().width()) {
    if (options.format == AnimationFormat::Webp) {
      webp_ = std::make_unique<WebpAnimationWriter>(screen.width, screen.height, options.loop);
      picture_ = Bitmap(screen.width, screen.height, PixelFormat::Device);
    } else {
      gif_ = std::make_unique<GifFrames>(out, screen, colours, options.loop);
    }
  }

  // The canvas as it is now, shown from the time reached for `delay` hundredths.
  void capture(std::int64_t delay) {
    canvas::CellCanvas& canvas = scene_.canvas();
    const canvas::CellCanvas::Changes changes = canvas.takeChanges();
    const int width = canvas.width();
    std::int64_t top = 0, bottom = textRows_;
    int left = 0, right = width;
    if (started_) {
      // The cells that differ from those shown, in the rows written since.
      top = -1;
      left = width;
      right = 0;
      for (std::int64_t r = changes.first; r < std::min(changes.end, textRows_); ++r) {
        const auto [first, end] = differingColumns(canvas.row(r), shown_.row(r), width);
        if (first == end) continue;
        if (top < 0) top = r;
        bottom = r + 1;
        left = std::min(left, first);
        right = std::max(right, end);
      }
    }
    bool changed = false;
    if (top >= 0 && left < right)
      changed = webp_ ? paintPicture(top, bottom, left, right)
                      : drawBands(top, bottom, left, right, delay);
    // Cells that differ and look the same are taken as shown too.
    if (top >= 0)
      for (std::int64_t r = top; r < bottom; ++r) shown_.set(r, canvas.row(r));
    if (!started_ || changed)
      pendingDelay_ = delay - bandsDelay_;
    else
      pendingDelay_ += delay;
    started_ = true;
    time_ += delay;
    progress_.bytesPlayed = scene_.bytesRead();
  }

  void finish() {
    flushPending();
    if (webp_)
      webp_->finish(time_ * 10, out_);
    else
      gif_->finish();
  }

  std::function<void(const RecordProgress&)> onFrame;
  const RecordProgress& progress() const { return progress_; }

 private:
  static canvas::RasterOptions rasterOptions(const SceneBuilder& scene, std::int64_t textRows) {
    canvas::RasterOptions o = scene.rasterOptions(1);
    o.textRows = textRows;
    return o;
  }

  // Pixel rows [y0, y1) of cells [left, right): from the canvas, or from the cells shown.
  void paint(Bitmap& to, int y0, int y1, int left, int right, bool fromShown) const {
    to = Bitmap((right - left) * raster_.cellWidth(), y1 - y0, PixelFormat::Device);
    for (int y = y0; y < y1; ++y) {
      const std::int64_t r = raster_.textRowOf(y);
      const canvas::Cell* cells = fromShown ? shown_.row(r) : scene_.canvas().row(r);
      raster_.paintCells(y, cells, left, right, to.deviceRow(y - y0));
    }
  }

  // The GIF's frame of the cells [top, bottom) x [left, right) that changed, band by band: the
  // bands before the last that changed are written at once, each shown for the shortest delay
  // viewers keep (two hundredths; less is taken as a tenth of a second) while the frame's
  // `delay` has room for it and as much for the last, else for none; the last is held. False
  // when no pixel changed.
  bool drawBands(std::int64_t top, std::int64_t bottom, int left, int right, std::int64_t delay) {
    bandsDelay_ = 0;
    const auto [y0, y1] = raster_.pixelRowsOf(top, bottom);
    const int x0 = left * raster_.cellWidth();
    const std::int64_t pixelsWide = std::int64_t(right - left) * raster_.cellWidth();
    const int bandRows = int(std::clamp<std::int64_t>(kBandPixels / pixelsWide, 1, 65535));
    std::optional<HeldFrame> last;
    for (int b0 = y0; b0 < y1; b0 += bandRows) {
      const int b1 = std::min(y1, b0 + bandRows);
      HeldFrame band;
      paint(band.now, b0, b1, left, right, false);
      band.rect = Rect{0, 0, band.now.width(), band.now.height()};
      if (started_) {
        paint(band.before, b0, b1, left, right, true);
        band.hasBefore = true;
        band.rect = changedRect(band.now, band.before);
        if (band.rect.empty()) continue;
      }
      band.atX = x0 + band.rect.left;
      band.atY = b0 + band.rect.top;
      if (last) {
        flushPending();
        // As long as as much is left for the last.
        const int shown = bandsDelay_ + 2 * kBandDelay <= delay ? kBandDelay : 0;
        writeHeld(*last, shown);
        bandsDelay_ += shown;
      }
      last = std::move(band);
    }
    if (!last) return false;
    flushPending();
    held_ = std::move(last);
    return true;
  }

  // The WebP's picture brought up to the cells; false when no pixel changed.
  bool paintPicture(std::int64_t top, std::int64_t bottom, int left, int right) {
    const auto [y0, y1] = raster_.pixelRowsOf(top, bottom);
    const int x0 = left * raster_.cellWidth();
    const std::size_t n = std::size_t(right - left) * std::size_t(raster_.cellWidth());
    row_.resize(n);
    bool changed = !started_;
    for (int y = y0; y < y1; ++y) {
      raster_.paintCells(y, scene_.canvas().row(raster_.textRowOf(y)), left, right, row_.data());
      Color* to = picture_.deviceRow(y) + x0;
      if (std::memcmp(to, row_.data(), n * sizeof(Color)) == 0) continue;
      std::memcpy(to, row_.data(), n * sizeof(Color));
      changed = true;
    }
    if (!changed) return false;
    flushPending();
    webp_->addFrame(picture_, time_ * 10);
    webpPending_ = true;
    return true;
  }

  void writeHeld(const HeldFrame& f, std::int64_t delay) {
    gif_->write(f.now, f.hasBefore ? &f.before : nullptr, f.rect, f.atX, f.atY, delay,
                [this](int d) { frameWritten(d); });
  }

  // The frame held so far, with the delay it has gathered.
  void flushPending() {
    if (held_) {
      writeHeld(*held_, pendingDelay_);
      held_.reset();
    } else if (webpPending_) {
      frameWritten(pendingDelay_);
      webpPending_ = false;
    }
    pendingDelay_ = 0;
  }

  void frameWritten(std::int64_t delay) {
    ++progress_.framesWritten;
    progress_.durationHundredths += delay;
    if (onFrame) {
      progress_.bytesWritten = out_.position();
      onFrame(progress_);
    }
  }

  SceneBuilder& scene_;
  Stream& out_;
  canvas::CanvasRaster raster_;
  std::int64_t textRows_;
  CellShadow shown_;
  std::unique_ptr<GifFrames> gif_;
  std::unique_ptr<WebpAnimationWriter> webp_;
  Bitmap picture_;  // the WebP's frame
  std::vector<Color> row_;
  std::optional<HeldFrame> held_;
  bool webpPending_ = false;
  int bandsDelay_ = 0;  // of the bands of the frame just drawn before its last
  bool started_ = false;
  std::int64_t pendingDelay_ = 0;
  std::int64_t time_ = 0;  // hundredths from the start to the frame being captured
  RecordProgress progress_;
};

}  // namespace

RecordProgress recordScene(const std::string& input, const SceneOptions& sceneOptions,
                           const std::string& path, const RecordOptions& options,
                           const SceneRecordControl& control, AtomicFile::Links links) {
  RecordOptions chosen = options;
  chosen.format = animationFormatFor(path, options.format);
  const bool webp = chosen.format == AnimationFormat::Webp;

  // The finished picture: the screen's size and the colours of the global table.
  std::int64_t textRows = 0;
  Size screen;
  std::vector<Color> colours;
  {
    SceneBuilder whole(input, sceneOptions);
    if (control.onWarning)
      for (const std::string& w : whole.hints().warnings) control.onWarning(w);
    whole.finish();
    const canvas::CanvasRaster raster(whole.canvas(), whole.font(), whole.rasterOptions(1));
    textRows = raster.textRows();
    screen = Size{raster.width(), raster.height()};
    colours = raster.colours();
    const std::string size =
        std::to_string(raster.width()) + " x " + std::to_string(raster.height()) + " pixels";
    if (webp) {
      if (std::int64_t(raster.width()) * raster.height() > kMaxWebpScenePixels)
        throw WebpError("The picture is " + size + ", more than a WebP animation is made of (" +
                        std::to_string(kMaxWebpScenePixels / 1'000'000) +
                        " million pixels); record it as GIF");
    } else {
      if (colours.size() > 256)
        throw gif::GIFException("The picture has " + std::to_string(colours.size()) +
                                " colours, more than a GIF holds (256); record it as WebP");
      if (raster.width() > gif::kMaxGifSide || raster.height() > gif::kMaxGifSide)
        throw gif::GIFException("The picture is " + size +
                                ", more than a GIF holds (65535 a side)");
    }
  }

  AtomicFile file(path, AtomicFile::Temporary::Unnamed, links);
  SceneBuilder scene(input, sceneOptions);
  SceneAnimation animation(scene, file.stream(), chosen, textRows, screen, colours);
  animation.onFrame = control.onFrame;

  // As the playback's recorder: frame k shows every byte arrived by its time and lasts until
  // the first frame that takes more.
  const std::int64_t total = scene.artBytes();
  bool stopped = false;
  for (std::int64_t k = 0;;) {
    if (control.stop && control.stop(frameTime(k, chosen.fps))) {
      stopped = true;
      break;
    }
    const std::int64_t arrived = bytesArrivedBy(frameTime(k, chosen.fps), chosen.baud);
    if (arrived >= total) break;
    if (arrived > scene.bytesRead()) scene.step(arrived - scene.bytesRead());
    std::int64_t next = k + 1;
    while (bytesArrivedBy(frameTime(next, chosen.fps), chosen.baud) <= arrived) ++next;
    animation.capture(frameTime(next, chosen.fps) - frameTime(k, chosen.fps));
    k = next;
  }
  if (!stopped) scene.finish();
  animation.capture(chosen.holdHundredths);
  animation.finish();
  file.commit();
  return animation.progress();
}

}  // namespace tapestra::session
