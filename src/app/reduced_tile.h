#pragma once

#include <array>
#include <cstdint>

#include "raster/memory_surface.h"

namespace tilomat {

// The tile averaged for a zoom below 1:1, laid out as the preview shows it: its pixel (i, j)
// is the mean of the factor x factor tile pixels from ((i * factor) mod width, (j * factor) mod
// height) on, wrapping round the tile's edges as the copies do. It repeats after
// width / gcd(width, factor) pixels (so a copy of a tile whose width factor does not divide still
// joins exactly), and holds whole repeats up to at least kMinExtent pixels, so that a small tile
// is not drawn in thousands of pieces, as far as (2 kMinExtent)^2 pixels allow. A copy whose one
// repeat is over kMaxPixels is refused before anything is allocated. Made once for each factor and
// tile, not for each paint, and kept for each factor, so that zooming back and forth makes none.
class ReducedTile {
  public:
    static constexpr int32_t kMinExtent = 1024;
    static constexpr int64_t kMaxPixels = int64_t{128} << 20;

    // The copy of tile for factor (2, 4 or 8), made now unless it was made for this tile.
    MemorySurface& reduced(MemorySurface& tile, int32_t factor);
    // The tile changed: each factor's next reduced makes a new copy.
    void drop() { made_ = {}; }

  private:
    std::array<MemorySurface, 3> surfaces_;
    std::array<bool, 3> made_{};
};

// The size of the copy of a tile of that size for factor; throws when it is too large to make.
Size reduced_size(Size tile, int32_t factor);

// Makes the averaged copy of tile for factor into out (reshaped), as ReducedTile describes.
void reduce_tile(MemorySurface& tile, int32_t factor, MemorySurface& out);

}  // namespace tilomat
