#pragma once
// The exact-colour conversion of Device pixels into indexes of a colour table: every pixel gets
// the index that Add of its colour (top byte dropped) gives, so the table holds the distinct
// colours in the order of their first occurrence.

#include <cstddef>
#include <cstdint>

#include "gif/gif_image.h"

namespace tapestra::gif {

class DeviceIndexer {
 public:
  explicit DeviceIndexer(GifColorMap& table);

  // Converts `count` pixels into `out`. A run of equal pixels carries over from the previous
  // call, so a picture may be converted in pieces. Raises GIFException at a 257th colour.
  void convert(const Color* pixels, std::size_t count, std::uint8_t* out);
  // The index of colour `c` (top byte clear), or -1 while it has not been met.
  int find(Color c) const {
    for (unsigned h = slotOf(c);; h = (h + 1) & 1023) {
      if (slots_[h].color == c) return slots_[h].index;
      if (slots_[h].color == kEmpty) return -1;
    }
  }
  // How many colours the table holds (it only grows while the indexer adds to it).
  int count() const { return table_.EntryCount(); }

 private:
  static unsigned slotOf(Color c) { return (c * 0x9E3779B1u) >> 22; }
  std::uint8_t lookup(Color c);

  // A small exact hash of the colours added so far (at most 256 in 1024 slots) answers a new
  // colour with one comparison; only a colour seen for the first time goes to Add.
  struct Slot {
    Color color;  // kEmpty never equals a colour, whose top byte is clear
    std::uint8_t index;
  };
  static constexpr Color kEmpty = 0xFFFFFFFFu;

  GifColorMap& table_;
  // The last two colours met and their indexes; real colours only after the first pixel.
  bool started_ = false;
  Color colorA_ = 0, colorB_ = 0;
  std::uint8_t indexA_ = 0, indexB_ = 0;
  Slot slots_[1024];
};

}  // namespace tapestra::gif
