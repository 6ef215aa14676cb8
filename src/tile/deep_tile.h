#pragma once

#include <string>

#include "raster/deep_picture.h"
#include "tile/tile_blend.h"
#include "tile/tile_file.h"

namespace tilomat {

// The linear tile of a picture kept at its own depth and channels, its colour evened first when
// the parameters ask (grey is not), resampled to W x H when its size differs.
DeepPicture make_deep_tile(const DeepPicture& source, const TileParameters& p);

// Makes that tile and writes it as
// a PNG file of the same channels at bits (8 or 16) per channel; written beside the target and
// renamed over it only when complete, as every tile file is. progress is told as the PNG file's
// rows are written.
void write_deep_tile(const std::string& file_name, const DeepPicture& source,
                     const TileParameters& p, int32_t bits, const SaveProgress& progress = {});

}  // namespace tilomat
