#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "tile/source_picture.h"
#include "tile/tile_blend.h"

namespace tilomat {

// Why the outputs of the command line's set may not be written, or empty. Each output is written
// whole before any is put in place, so one that is also a file the set reads (the source, a map)
// or another output would be read after it is replaced, or lose one of two tiles.
std::string set_refusal(const CliOptions& o);

// The most memory tiling any one map of the set holds at once; the maps are made one by one,
// after the source.
int64_t maps_working_set(const std::vector<SetMap>& maps, const TileParameters& p);

// Tiles the source, loaded and made a tile source, into output, then each map along the source's
// cuts into its own output. Each map is scaled to W x H as the source is, if it has the source's
// proportions; its light is never evened. Every tile is written beside its target first, and
// they are put in place only once all are made: a set that fails leaves every output as it was,
// unless the system refuses a rename after others went in, which the error then tells. The
// source is released once its cuts are known. A JPEG map may be decoded down to at_least.
void write_material_set(SourcePicture& source, const TileParameters& p, const std::string& output,
                        const std::vector<SetMap>& maps, Size at_least);

}  // namespace tilomat
