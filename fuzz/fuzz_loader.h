#pragma once
// One format's loader on arbitrary bytes taken as a whole file: the layout from its first and
// last bytes, then its data fed in two parts, as a view feeding it step by step would.

#include <cstdint>
#include <span>

#include "canvas/art_loader.h"

inline void fuzzLoader(tapestra::canvas::ArtFormat format, const std::uint8_t* data,
                       std::size_t size) {
  using namespace tapestra::canvas;
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    const ArtLayout layout = readLayout(format, {bytes, bytes, std::int64_t(size), nullptr, 80});
    if (layout.dataStart < 0 || layout.dataStart > layout.dataEnd ||
        layout.dataEnd > std::int64_t(size))
      __builtin_trap();
    CellCanvas canvas(layout.columns);
    const auto loader = makeLoader(format, canvas, layout, {size % 2 == 0, true});
    auto rest = bytes.subspan(std::size_t(layout.dataStart),
                              std::size_t(layout.dataEnd - layout.dataStart));
    const std::size_t half = rest.size() / 2;
    if (loader->feed(rest.first(half)) == half) loader->feed(rest.subspan(half));
    loader->finish();
  } catch (const CanvasError&) {
  } catch (const tapestra::FontError&) {
  }
}
