#pragma once
// Helpers of the drawing side, public for the animator and the tests.

#include <cstdint>
#include <vector>

#include "platform/color.h"
#include "platform/geometry.h"

namespace tapestra::gif {

class TGIFImage;
class TGIFSubImage;

// The clipboard format name the window registers for GIF pictures.
inline constexpr const char* kGifClipboardFormat = "GIF Image";

// a * b / c with a 64-bit intermediate, rounded to the nearest integer, halves away from zero.
// c must not be 0.
int MulDiv(int a, int b, int c);

// The fixed 216-colour cube: entry 36r + 6g + b holds (51r, 51g, 51b).
const std::vector<Color>& ditherCube();

// Maps `count` colours of one row after another (width x height, row-major) into the colour
// cube by Floyd-Steinberg error diffusion (7/16 right, 3/16 below left, 5/16 below, 1/16 below
// right), left to right in every row; writes one cube index per pixel.
void ditherToCube(const Color* colors, int width, int height, std::uint8_t* indexes);

// Where an image's frame lands when the whole logical screen is drawn into `r`. A logical
// screen side of 0 is taken as the extent of the frames on that axis.
Rect frameRect(const TGIFImage& gif, const TGIFSubImage& image, Rect r);

// Whether renderings are dithered to the colour cube with the given options (the dithering
// option, and either no palette-display condition or a palette display).
bool dithering(unsigned drawOptions);

}  // namespace tapestra::gif
