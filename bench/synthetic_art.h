#pragma once
// Synthetic art of a typical structure for the playback benchmarks: the same bytes for a size
// on every run.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tapestra::bench {

// Rows of 30-80 bytes: colour changes, runs of text and blocks, a cursor move now and then.
inline std::vector<std::uint8_t> syntheticArt(std::size_t size) {
  std::mt19937 rng(12345);
  std::vector<std::uint8_t> out;
  out.reserve(size + 256);
  const auto put = [&](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
  const char* blocks = "\xdb\xdc\xdf\xb0\xb1\xb2 ";
  while (out.size() < size) {
    int width = 0;
    const int target = 10 + int(rng() % 50);
    while (width < target) {
      const unsigned k = rng() % 10;
      if (k < 3) {
        put("\x1b[" + std::to_string(rng() % 2) + ";" + std::to_string(30 + rng() % 8) + "m");
      } else if (k < 4) {
        put("\x1b[" + std::to_string(40 + rng() % 8) + "m");
      } else if (k < 5) {
        const int n = 1 + int(rng() % 6);
        put("\x1b[" + std::to_string(n) + "C");
        width += n;
      } else {
        const int n = 1 + int(rng() % 8);
        for (int i = 0; i < n; ++i)
          out.push_back(k < 8 ? std::uint8_t('a' + rng() % 26) : std::uint8_t(blocks[rng() % 7]));
        width += n;
      }
    }
    put("\r\n");
  }
  return out;
}

}  // namespace tapestra::bench
