/*
 * Reads a file into a canvas only as far as a playback has got, and reports which pixel rows to
 * repaint. The playback's callbacks merely move taken_; catchUp() does the reading and drops the
 * cached raster, which size() and draw() make anew from the canvas. A failed read is kept as text
 * in error_ and stops further reading until a restart.
 */
#include "session/scene_view.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <stdexcept>
#include <vector>

namespace tapestra::session {

std::string scenePictureName(const std::string& chosen) {
  // The length test keeps size() - 4 from wrapping round on a short name. "Page.GIF" is kept,
  // "page.jpg" becomes "page.jpg.png".
  std::string ext = chosen.size() >= 4 ? chosen.substr(chosen.size() - 4) : std::string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".png" || ext == ".gif" ? chosen : chosen + ".png";
}

void SceneView::start(const std::string& path, const SceneOptions& options) {
  path_ = path;
  options_ = options;
  restart();
}

void SceneView::reset() {
  path_.clear();
  raster_.reset();
  scene_.reset();
  taken_ = 0;
  error_.clear();
  lastSize_ = {};
}

void SceneView::restart() {
  raster_.reset();
  scene_.reset();
  taken_ = 0;
  error_.clear();
  // With the old size forgotten, the next catchUp() reports a resize for a new picture.
  lastSize_ = {};
  if (path_.empty()) return;
  try {
    scene_ = std::make_unique<SceneBuilder>(path_, options_);
  } catch (const std::exception& e) {
    error_ = e.what();
  }
}

void SceneView::guardStep(std::int64_t count) {
  try {
    scene_->step(count);
  } catch (const std::exception& e) {
    // The canvas keeps what was drawn up to the limit; no more is read.
    error_ = e.what();
  }
}

SceneView::Damage SceneView::catchUp() {
  Damage damage;
  if (!scene_) return damage;
  // taken_ counts bytes: after beforeByte(9) it is 10, so with 6 already read 4 more are stepped.
  if (error_.empty() && !scene_->done() && taken_ > scene_->bytesRead())
    guardStep(taken_ - scene_->bytesRead());
  const canvas::CellCanvas::Changes changes = scene_->canvas().takeChanges();
  // Without a raster the call goes on even when no row changed, so a fresh scene's size still gets
  // reported.
  if (changes.first >= changes.end && !changes.cleared && raster_) return damage;
  // The colours and the rows counted change with the canvas: a new raster reads them.
  raster_.reset();
  const Size now = size();
  damage.resized = now != lastSize_;
  lastSize_ = now;
  if (changes.cleared) {
    damage.top = 0;
    damage.bottom = now.height;
    return damage;
  }
  const std::int64_t glyph = scene_->font().height();
  // Cell rows become pixel rows, the end exclusive: rows 2 to 4 of a 16-pixel font give 32 to 64.
  std::int64_t top = changes.first * glyph;
  std::int64_t bottom = changes.end * glyph;
  if (scene_->hints().legacyAspect) {
    // A stretched row may take its pixels from either neighbour of the rows it spans.
    top = std::max<std::int64_t>(canvas::legacyAspectHeight(top) - 1, 0);
    bottom = canvas::legacyAspectHeight(bottom) + 2;
  }
  damage.top = int(std::clamp<std::int64_t>(top, 0, now.height));
  damage.bottom = int(std::clamp<std::int64_t>(bottom, 0, now.height));
  return damage;
}

canvas::CanvasRaster& SceneView::raster() const {
  // Needs a scene; size() checks for one first, and draw() gets here only after a size that isn't
  // empty.
  if (!raster_) raster_.emplace(scene_->canvas(), scene_->font(), scene_->rasterOptions(1));
  return *raster_;
}

Size SceneView::size() const {
  if (!scene_) return {};
  try {
    return {raster().width(), raster().height()};
  } catch (const std::exception&) {
    return {};  // past the picture formats' sides: nothing to show
  }
}

void SceneView::draw(int left, int top, int width, int height, std::uint32_t* out,
                     std::size_t stride) {
  const Size whole = size();
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  // The sum is taken in long long because left + width may not fit an int.
  const int x1 = int(std::min<long long>((long long)left + width, whole.width));
  const int y1 = int(std::min<long long>((long long)top + height, whole.height));
  if (x0 >= x1 || y0 >= y1) return;
  canvas::CanvasRaster& r = raster();
  std::vector<std::uint8_t> rgb(std::size_t(whole.width) * 3);
  for (int y = y0; y < y1; ++y) {
    r.rgbRow(y, rgb.data());
    // `out` stands for the unclipped rectangle: with left = -5 the first visible pixel goes 5
    // words into its row.
    std::uint32_t* row = out + std::size_t(y - top) * stride + std::size_t(x0 - left);
    const std::uint8_t* in = rgb.data() + std::size_t(x0) * 3;
    for (int x = x0; x < x1; ++x, in += 3)
      *row++ = 0xff000000u | std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
  }
}

ScenePicture SceneView::save(const std::string& path) {
  // Only a failed start leaves no scene; after a failed step the canvas drawn so far can still be
  // saved.
  if (!scene_) throw std::logic_error(error_.empty() ? "No picture to save" : error_);
  return writeScenePicture(*scene_, 1, pictureFormatFor(path), path);
}

}  // namespace tapestra::session
