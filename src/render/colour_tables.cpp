/*
 * Holds a dark and a bright palette in one index order: bit 0 of the index adds red, bit 1 green,
 * bit 2 blue.
 */
#include "render/engine.h"

namespace tapestra::render {

const std::array<Color, 8> NormalColors = {
    rgb(0, 0, 0),   rgb(160, 0, 0),   rgb(0, 160, 0),   rgb(160, 80, 0),
    rgb(0, 0, 160), rgb(160, 0, 160), rgb(0, 168, 160), rgb(160, 168, 160),
};

const std::array<Color, 8> BrightColors = {
    rgb(80, 80, 80),  rgb(255, 80, 80),  rgb(80, 248, 80),  rgb(255, 248, 80),
    rgb(80, 80, 255), rgb(255, 80, 255), rgb(80, 248, 255), rgb(255, 248, 255),
};

}  // namespace tapestra::render
