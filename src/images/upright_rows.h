#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/memory_surface.h"

namespace tilomat {

// How stored rows are turned to show a picture upright, from its EXIF orientation (1 to 8). A
// shown pixel (x, y) comes from the stored (u, v) with u = x, v = y, or swapped, and then
// mirrored as flagged.
struct Orientation {
    bool swap = false, mirror_x = false, mirror_y = false;

    // Upright for values outside 1 to 8.
    static Orientation of_exif(long value);
    bool upright() const { return !swap && !mirror_x && !mirror_y; }
};

// The EXIF orientation in the payload of a JPEG's APP1 segment ("Exif\0\0" and a TIFF block),
// or 0 when it holds none.
long exif_orientation(const uint8_t* app1, size_t size);

// Writes a picture's stored rows of pixel_bytes pixels (24-bit ones unless told), top row first,
// where the orientation shows them in the rows of a target, from its top row on, row_step bytes
// apart.
class Placement {
  public:
    Placement(Orientation turn, int32_t width, int32_t height, uint8_t* top, ptrdiff_t row_step,
              int32_t pixel_bytes = 3)
        : turn_(turn),
          width_(width),
          height_(height),
          top_(top),
          row_step_(row_step),
          pixel_bytes_(pixel_bytes) {}

    void place(const uint8_t* pixels, int32_t v);

  private:
    uint8_t* shown_row(int32_t y) const { return top_ + static_cast<ptrdiff_t>(y) * row_step_; }

    Orientation turn_;
    int32_t width_, height_;
    uint8_t* top_;
    ptrdiff_t row_step_;
    int32_t pixel_bytes_;
};

// Makes the target a 24-bit picture of a stored width x height, turned as the orientation says;
// a target of that shape already keeps its block.
void shape_upright(MemorySurface& target, Orientation turn, int32_t width, int32_t height);

// Zeroes the padding behind each row of a 24-bit target, as in a file, so that equal pictures
// have equal bytes.
void clear_row_padding(MemorySurface& target, uint8_t* top, int32_t row_step);

}  // namespace tilomat
