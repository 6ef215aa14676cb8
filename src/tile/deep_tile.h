#pragma once

#include <optional>
#include <string>

#include "raster/deep_picture.h"
#include "tile/cut_blend.h"
#include "tile/tile_blend.h"
#include "tile/tile_file.h"

namespace tilomat {

// The tile of a picture kept at its own depth and channels, in the parameters' blend mode, its
// colour evened first when the parameters ask (grey is not), resampled to W x H when its size
// differs. The cut mode lays its cuts along paths when given (found in another picture of the
// same size), and tells those it cut along in found when asked; found stays empty when the tile
// is blended linearly throughout.
DeepPicture make_deep_tile(const DeepPicture& source, const TileParameters& p,
                           const CutPaths* paths = nullptr,
                           std::optional<CutPaths>* found = nullptr);

// Makes that tile and writes it as
// a PNG file of the same channels at bits (8 or 16) per channel; written beside the target and
// renamed over it only when complete, as every tile file is. progress is told as the PNG file's
// rows are written.
void write_deep_tile(const std::string& file_name, const DeepPicture& source,
                     const TileParameters& p, int32_t bits, const SaveProgress& progress = {});

}  // namespace tilomat
