#pragma once

#include "raster/deep_picture.h"
#include "raster/memory_surface.h"

namespace tilomat {

// The side of a square of the checkerboard that transparency shows over, in tile pixels.
constexpr int32_t kCheckerSide = 8;
// Its two greys, as each of the three bytes.
constexpr uint8_t kCheckerLight = 0xFF, kCheckerDark = 0xCC;

// Makes out the 24-bit picture of a tile with alpha as the preview shows it: its colour, rounded
// to 8 bits, laid over a checkerboard from the tile's top-left corner, so that the transparent
// parts show as such and copies of the tile join their squares.
void lay_over_checkerboard(const DeepPicture& tile, MemorySurface& out);

}  // namespace tilomat
