#pragma once
// The colour cube and dithering of an image's rendering (gif_render_cache.cpp), public for the
// drawing, the animator and the tests.

#include <cstdint>
#include <vector>

#include "platform/color.h"

namespace tapestra::gif {

// The fixed 216-colour cube: entry 36r + 6g + b holds (51r, 51g, 51b).
const std::vector<Color>& ditherCube();

// Maps `count` colours of one row after another (width x height, row-major) into the colour
// cube by Floyd-Steinberg error diffusion (7/16 right, 3/16 below left, 5/16 below, 1/16 below
// right), left to right in every row; writes one cube index per pixel.
void ditherToCube(const Color* colors, int width, int height, std::uint8_t* indexes);

// Whether renderings are dithered to the colour cube with the given options (the dithering
// option, and either no palette-display condition or a palette display).
bool dithering(unsigned drawOptions);

}  // namespace tapestra::gif
