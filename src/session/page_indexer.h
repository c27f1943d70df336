#pragma once
// A playback's page converted to colour indexes for its page file. The cells of a page are
// mostly references to cached cell images (the page canvas's lazy cells), and a page shows few
// images many times: each image met is turned into indexes once per page, as soon as every
// colour it holds has one, and its rows are then copied. Everything else goes through the
// colours pixel by pixel, in the order of the page's rows, so the colour table and the indexes
// are exactly those of converting the composed rows.

#include <cstdint>
#include <memory>
#include <vector>

#include "gif/indexed_picture.h"
#include "platform/color.h"
#include "render/page_canvas.h"
#include "render/page_size.h"

namespace tapestra::gif {
class DeviceIndexer;
}

namespace tapestra::session {

class PageIndexer {
 public:
  // Raises as gif::indexPicture does (a side above 65535, a 257th colour).
  void index(const render::PageCanvas& page, gif::IndexedPicture& out);

 private:
  // A cell image met on the page being converted.
  struct Image {
    const Color* pixels = nullptr;
    std::int64_t indexes = -1;  // where its indexes start in indexes_, once it has them
    int triedAtColors = -1;     // the number of colours at the last attempt
    int attempts = 0;
  };
  // The images by address: a slot whose page is not the current one is free, so a page starts
  // without clearing them, and all zero (as first allocated) is all free.
  struct Slot {
    const Color* pixels;
    std::uint32_t page;
    std::uint32_t image;  // in images_
  };
  struct FreeSlots {
    void operator()(Slot* p) const;
  };
  static constexpr std::size_t kMaxImages = std::size_t(render::kPageColumns) * render::kPageRows;
  static constexpr std::size_t kSlots = 4096;  // twice the cells of a page
  // At most this many bytes of image indexes per page; images beyond go pixel by pixel.
  static constexpr std::size_t kMaxIndexBytes = std::size_t(1) << 20;
  static constexpr int kMaxAttempts = 4;

  void startPage();
  Image* imageOf(const Color* pixels);
  bool makeIndexes(Image& image, const gif::DeviceIndexer& colors, std::size_t pixels);
  // The indexes of the image (grid-sized, row by row), or nullptr while a colour of it has
  // none.
  const std::uint8_t* indexesOf(Image* image, const gif::DeviceIndexer& colors,
                                std::size_t cellPixels);
  template <int W>
  void indexLine(int line, int gw, const Color* own, gif::DeviceIndexer& colors,
                 std::size_t cellPixels, std::uint8_t* out);
  void indexRow(int y, const render::PageCanvas& page, Size grid, gif::DeviceIndexer& colors,
                std::uint8_t* out);

  std::unique_ptr<Slot[], FreeSlots> slots_;
  std::vector<Image> images_;  // of the page being converted, never more than kMaxImages
  std::uint32_t page_ = 0;
  std::vector<std::uint8_t> indexes_;
  // The images of the cells of the cell row being converted: nullptr where the picture holds
  // the pixels, &black_ for a black cell.
  Image* cells_[render::kPageColumns] = {};
  // Their indexes, once they have them, and how many have.
  const std::uint8_t* sources_[render::kPageColumns] = {};
  int ready_ = 0;
  Image black_;
  std::vector<Color> blackLine_;            // a line of a black cell, before black has an index
  std::vector<std::uint8_t> blackIndexes_;  // a black cell's indexes, once black has one
  std::vector<Color> row_;                  // a composed row, for pages without lazy cells
};

}  // namespace tapestra::session
