#pragma once
// One thumbnail: a session of its own plays the file as the Play command does, with no delay,
// until its first page is complete (or the file ends), and that page picture is shrunk into a
// box by averaging the pixels each thumbnail pixel covers. Runs on any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/bitmap.h"
#include "platform/geometry.h"
#include "platform/glyph_painter.h"

namespace tapestra::gallery {

// A playback for a thumbnail reads at most this many bytes: the first page of any real art
// comes far sooner.
inline constexpr std::int64_t kMaxThumbnailBytes = 16LL << 20;

struct RenderSettings {
  std::shared_ptr<const GlyphPainter> painter;
  std::optional<Size> cell;  // as Set left it; the font's own when not given
  Size box{160, 100};
  bool allBytes = false;  // draw the bytes after the end-of-file marker
  // Drawn from the canvas, as the window's Scene view: the top of the piece at its own width,
  // in its own font and colours (painter and cell then do not matter).
  bool scene = false;

  // What the pictures depend on besides the art, for the cache key.
  std::string key() const;
  // The page picture's size with this font and cell, and the thumbnail's inside the box.
  Size pageSize() const;
  Size thumbnailSize() const;
};

// The largest size of the page's shape inside the box (never larger than the page itself).
Size fitInBox(Size page, Size box);
// The picture shrunk (or kept) to `size`, each pixel the mean of the pixels it covers.
Bitmap shrink(const Bitmap& picture, Size size);

struct Thumbnail {
  Bitmap picture;  // empty when the file could not be played
  std::string error;
};

// The top of the piece's canvas picture, as wide as the picture and of the shape of `size`
// (black below a piece shorter than that), shrunk to `size` as shrink() does; the art is read
// until it draws below that part, at most kMaxThumbnailBytes of it.
// `typeName` is the name whose ending tells the format, when not the path's (a member's copy).
Bitmap sceneThumbnail(const std::string& path, bool allBytes, Size size,
                      const std::atomic<bool>* cancel = nullptr, const std::string& typeName = {});

// Plays `path`; `cancel` (when given and set) ends the playback early.
Thumbnail renderThumbnail(const std::string& path, const RenderSettings& settings,
                          const std::atomic<bool>* cancel = nullptr,
                          const std::string& typeName = {});

}  // namespace tapestra::gallery
