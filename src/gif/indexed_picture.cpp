/*
 * Turns rows of pixels into colour indexes while collecting the colour table they refer to.
 * indexPicture only wraps the conversion of a row into a callback for indexPictureRows, which
 * manages the buffer, the table and the indexer for one picture.
 */
#include "gif/indexed_picture.h"

#include <string>

#include "gif/device_indexer.h"
#include "gif/gif_image.h"

namespace tapestra::gif {

namespace {

// The colour table the indexer adds to, owned by nobody.
class CollectedColors : public GifColorMap {
 public:
  void Optimize() override {}
  void Changed() override {}
  void Warning(GifSeverity, const std::string&) override {}
};

}  // namespace

void indexPicture(IndexedPicture& out, int width, int height,
                  const std::function<const Color*(int y)>& row) {
  indexPictureRows(out, width, height, [&](int y, DeviceIndexer& colors, std::uint8_t* dst) {
    colors.convert(row(y), std::size_t(width), dst);
  });
}

void indexPictureRows(IndexedPicture& out, int width, int height, const RowIndexer& row) {
  // The size is set again only at the end, so a conversion that throws leaves an empty picture.
  out.width = out.height = 0;
  out.colors.clear();
  if (width <= 0 || height <= 0) return;
  if (width > kMaxGifSide || height > kMaxGifSide)
    throw GIFException("Picture of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels is too large for a GIF file (at most 65535 x 65535)");
  const std::size_t size = std::size_t(width) * std::size_t(height);
  if (out.capacity < size || !out.indexes) {
    // The old buffer goes first, so the two never exist together. Should new throw, indexes stays
    // null and the next call allocates again.
    out.indexes.reset();
    out.indexes.reset(new std::uint8_t[size]);
    out.capacity = size;
  }
  CollectedColors table;
  DeviceIndexer indexer(table);
  std::uint8_t* dst = out.indexes.get();
  for (int y = 0; y < height; ++y, dst += width) row(y, indexer, dst);
  out.colors.reserve(std::size_t(table.EntryCount()));
  for (int i = 0; i < table.EntryCount(); ++i) out.colors.push_back(table.Colors(i));
  out.width = width;
  out.height = height;
}

}  // namespace tapestra::gif
