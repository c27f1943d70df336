// The row order of interlaced images, shared by the encoder and the decoder.

#include <algorithm>
#include <vector>

#include "gif/lzw_encoder.h"

namespace tapestra::gif {

std::vector<int> codingRowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(std::size_t(std::max(height, 0)));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

}  // namespace tapestra::gif
