#pragma once
// The window's Scene view without the window: the current file's canvas picture, filled from
// the bytes a playback takes, so the view builds up as the page does. The window shows its
// pixels, repaints the rows it reports changed and saves its picture.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "canvas/canvas_raster.h"
#include "platform/geometry.h"
#include "render/byte_reader.h"
#include "session/scene.h"

namespace tapestra::session {

// The file Save in Scene view writes for the name chosen: the name itself when it ends in
// ".png" or ".gif" (any case), else the name with ".png".
std::string scenePictureName(const std::string& chosen);

class SceneView : public render::ByteObserver {
 public:
  // Starts again, black, for `path`: nothing of it is drawn before a playback takes its bytes.
  // A file that cannot be read leaves the view empty, with error() saying why.
  void start(const std::string& path, const SceneOptions& options);
  // No file: an empty view.
  void reset();

  // The playback has taken the bytes before `index` and is about to take this one.
  void beforeByte(std::int64_t index) override { taken_ = index + 1; }
  // A seek backwards plays the file again from its start: so does the canvas.
  void restarted() override { restart(); }
  // A new playback of the same file: the canvas starts black again.
  void restart();

  // Pixel rows [top, bottom) that changed since the last call, after reading the bytes the
  // playback has taken; `resized` when the picture's size changed.
  struct Damage {
    int top = 0;
    int bottom = 0;
    bool resized = false;
    bool empty() const { return top >= bottom && !resized; }
  };
  Damage catchUp();

  bool hasScene() const { return scene_ != nullptr; }
  // Why the file could not be drawn (read, font, or the canvas's limits); empty when it could.
  const std::string& error() const { return error_; }
  // The picture's size at scale 1; empty without a scene.
  Size size() const;
  // Pixels of the rectangle (clipped to the picture) as 0xffRRGGBB words, `stride` words a
  // row; the part outside the picture is left as it was.
  void draw(int left, int top, int width, int height, std::uint32_t* out, std::size_t stride);

  // Writes the picture as shown (PNG, or GIF for a ".gif" name) through a temporary file.
  // Raises what writeScenePicture raises, and std::logic_error without a scene.
  ScenePicture save(const std::string& path);

  const SceneBuilder* scene() const { return scene_.get(); }

 private:
  canvas::CanvasRaster& raster() const;
  void guardStep(std::int64_t count);

  std::string path_;
  SceneOptions options_;
  std::unique_ptr<SceneBuilder> scene_;
  // Made when first asked for after a change, since it reads the whole canvas.
  mutable std::optional<canvas::CanvasRaster> raster_;
  std::int64_t taken_ = 0;
  std::string error_;
  Size lastSize_;
};

}  // namespace tapestra::session
