#pragma once
// The fixed 256-colour halftone palette that pictures of more than 8 bits per pixel are reduced
// to, and the nearest-colour mapping into it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/color.h"

namespace tapestra {

// Entries 0..215: the colour cube 36r + 6g + b with channel steps of 51; 216..223: the
// half-intensity colours (128) and light grey (192); 224..255: greys 2, 10, ..., 250.
const std::array<Color, 256>& halftonePalette();

// Index of the palette entry nearest to the colour (squared RGB distance; ties take the lower
// index); 0 for an empty palette.
std::size_t nearestColorIndex(std::span<const Color> palette, Color c);

// nearestColorIndex in the halftone palette.
std::uint8_t nearestHalftoneIndex(Color c);

}  // namespace tapestra
