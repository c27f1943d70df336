#pragma once
// Helpers of the drawing side, public for the animator and the tests.

#include "platform/geometry.h"

namespace tapestra::gif {

class GifImage;
class GifSubImage;

// a * b / c with a 64-bit intermediate, rounded to the nearest integer, halves away from zero.
// c must not be 0.
int MulDiv(int a, int b, int c);

// Where an image's frame lands when the whole logical screen is drawn into `r`. A logical
// screen side of 0 is taken as the extent of the frames on that axis.
Rect frameRect(const GifImage& gif, const GifSubImage& image, Rect r);

}  // namespace tapestra::gif
