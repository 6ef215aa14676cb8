#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "raster/deep_picture.h"
#include "tile/source_picture.h"
#include "tile/tile_blend.h"

namespace tilomat {

// Why the outputs of the command line's set may not be written, or empty. Each output is written
// whole before any is put in place, so one that is also a file the set reads (the source, a map)
// or another output would be read after it is replaced, or lose one of two tiles.
std::string set_refusal(const CliOptions& o);

// Whether a PNG tile written to output keeps its picture's depth and channels (16 bits, grey,
// alpha), or takes the one depth forces: every PNG tile but one told 8 bits. A BMP tile is 24-bit.
bool keeps_depth(const std::string& output, std::optional<int32_t> depth);

// The most memory tiling any one map of the set holds at once; the maps are made one by one,
// after the source.
int64_t maps_working_set(const std::vector<SetMap>& maps, const TileParameters& p,
                         std::optional<int32_t> depth);

// A picture of the set as it is tiled: at its own depth when it has one (16 bits, grey or alpha)
// and its tile keeps that, else in 24-bit rows made a tile source.
struct SetPicture {
    std::optional<DeepPicture> deep;
    SourcePicture rows;
    Size size() const { return deep ? deep->size() : rows.image()->get_size(); }
};

// Loads the named picture so, as the source is loaded (literal and at_least as for it).
void load_set_picture(SetPicture& picture, const std::string& name, bool keeps_depth, bool literal,
                      Size at_least);

// Tiles the source into output, then each map (a single tile has none) along the source's cuts
// into its own output, each tile at its own depth where its output keeps that (depth, when
// given, forces every PNG tile's). Each map is scaled to W x H as the source is, if it has the
// source's proportions; its light is never evened, and a normal map's vectors are made unit length
// at its depth. Every tile is written beside its target first, and they are put in place only once
// all are made: a set that fails leaves every output as it was, unless the system refuses a rename
// after others went in, which the error then tells. The source is released once its cuts are known.
// A JPEG map may be decoded down to at_least.
void write_material_set(SetPicture& source, const TileParameters& p, const std::string& output,
                        const std::vector<SetMap>& maps, std::optional<int32_t> depth,
                        Size at_least);

}  // namespace tilomat
