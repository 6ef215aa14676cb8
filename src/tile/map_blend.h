#pragma once

#include <cstdint>

#include "raster/deep_picture.h"
#include "tile/tile_blend.h"

namespace tilomat {

struct CutPaths;

// What a map of a material holds, which decides how its bands are blended.
enum class MapKind : uint8_t {
    Plain,   // colour, roughness, height: blended as the leading picture is
    Normal,  // a tangent-space normal map, RGB = XYZ x 1/2 + 1/2
};

// The tile of one map of a material, cut along the paths the material's leading picture chose
// (null: the linear blend, which needs none), so that every map's bands change sides where the
// leading one's do, with no search of their own. A blend of two different normals is shorter
// than either (down to a tenth where they part widely, and shading goes flat along the seams),
// so a normal map's vectors are made unit length again wherever the bands blend them. The map
// must be W x H and outlive the blend; its rows are then made in any bands, as TileBlend's are.
class MapBlend {
  public:
    MapBlend(const uint8_t* map, int32_t map_stride, const TileParameters& p, const CutPaths* paths,
             MapKind kind, FootCut when = FootCut::AtOnce);

    // Tile rows first to end - 1, as blend_tile_rows lays them out.
    void rows(int32_t first, int32_t end, uint8_t* out, int32_t out_stride) const;

    // Where the cut mode cuts, as TileBlend tells.
    const CutPaths* paths() const { return blend_.paths(); }

  private:
    TileBlend blend_;
    MapKind kind_;
    TileParameters p_;
};

// Makes the count 24-bit normals at pixels unit length: a vector too short to have a direction
// left points straight out of the surface.
void unit_normals(uint8_t* pixels, int32_t count);

// The same for the normals of a tile kept at its map's own depth (red, green, blue: X, Y, Z, and
// alpha where it has one) where the bands of a tile of these parameters blended them. A grey
// map holds no vectors, and is left as it is.
void unit_normals(DeepPicture& tile, const TileParameters& p);

}  // namespace tilomat
