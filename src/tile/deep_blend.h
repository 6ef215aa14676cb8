#pragma once

#include <cstdint>

#include "raster/deep_picture.h"
#include "tile/tile_blend.h"

namespace tilomat {

// The linear blend of a picture kept at its own depth and channels, W x H, into its
// (W - X) x (H - Y) tile of the same format. It weighs the same pixels as the 24-bit blend, but
// in exact fractions rounded once to nearest, so that a 16-bit tile is as exact as its samples.
// Colour is weighed by alpha (premultiplied) and divided by the blended alpha again, so that
// colour under a transparent pixel never shows; where every pixel weighed is transparent the
// colour is blended as it is. Bands of rows are made side by side.
void blend_deep_tile(const DeepPicture& source, const TileParameters& p, DeepPicture& tile);

}  // namespace tilomat
