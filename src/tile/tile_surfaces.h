#pragma once

#include <functional>

#include "images/image.h"
#include "raster/memory_surface.h"
#include "tile/tile_blend.h"

namespace tilomat {

// The pictures the tile is made into, from a source whose Surface side is 24-bit: the source
// scaled to the requested size and evened when asked (kept for the next generation with the same
// size and light radius), and the tile itself.
struct TileSurfaces {
    MemorySurface scaled_source;
    Size scaled_size;
    int32_t scaled_radius = 0;  // the light radius scaled_source was evened with; 0: not evened
    MemorySurface tile_surface;
    bool tile_valid = false;
    // Asks the preview window to repaint; empty while there is none.
    std::function<void()> repaint_preview;

    // Blends the tile of frame 0 of the source for valid parameters and marks it valid.
    void generate_tile(Image& source, const TileParameters& p);
    // Hands use the rows the tile is blended from (frame 0 of the source at W x H, evened,
    // scaled and cached as generate_tile does), locked while it runs, for blend_tile or
    // blend_tile_rows: so a tile can be blended straight into the file it is saved to, with no tile
    // kept here.
    void with_source_rows(Image& source, const TileParameters& p,
                          const std::function<void(const uint8_t* rows, int32_t stride)>& use);
};

// Refuses, in words, parameters whose source area or tile would not fit the 2 GB that a picture
// in memory and a BMP file can address.
void require_tile_fits(const TileParameters& p);

// The tile's failure when the memory it needs cannot be had.
[[noreturn]] void throw_no_tile_memory();

// Makes the surface an empty 24-bit picture of the size for the tile's work; memory that cannot
// be had is the tile's failure, told in words.
void reshape_for_tile(MemorySurface& surface, Size size);

}  // namespace tilomat
