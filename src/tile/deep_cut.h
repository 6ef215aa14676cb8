#pragma once

#include "raster/deep_picture.h"
#include "tile/cut_blend.h"

namespace tilomat {

// The cut blend of a picture kept at its own depth and channels, W x H, into its
// (W - X) x (H - Y) tile of the same format: its cuts found in it, or laid along paths found in
// another picture of the same size (the leading one of a material). The tone and the blend run
// at the picture's full depth. Colour is cut weighed by alpha (premultiplied, at 16 bits) and
// divided by the blended alpha again, so that colour under a transparent pixel never shows;
// where the blend leaves no alpha at all, the colour is 0. Outside the bands the tile holds the
// source's own samples. Returns the paths it cut along. The parameters must cut (CutBlend::cuts).
CutPaths cut_deep_tile(const DeepPicture& source, const TileParameters& p, const CutPaths* paths,
                       DeepPicture& tile);

}  // namespace tilomat
