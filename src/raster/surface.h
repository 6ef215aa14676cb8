#pragma once

#include <cstdint>

#include "foundation/geometry.h"
#include "raster/pixel_format.h"

namespace tilomat {

// The common interface of every raster: size, format, key colour, direct access to pixel rows,
// and the block operations that copy a rectangle of another surface into this one. The block
// operations are written once here on top of the access operations.
class Surface {
  public:
    virtual ~Surface() = default;

    virtual Size get_size() const = 0;
    virtual PixelFormat get_format() const = 0;
    virtual bool has_key_color() const { return false; }
    // The key colour in the surface's own format; may select frames, hence not const.
    virtual uint32_t get_key_color() { return 0; }

    // Address of the pixel at `at` (of the top row's first byte when null); row_step is the
    // signed distance from one picture row to the next one below it.
    virtual uint8_t* lock_pixels(const Point* at, int32_t& row_step) = 0;
    virtual void unlock_pixels(const Rect& locked) = 0;

    // Raw operations: rectangles inside both surfaces, positive extents.
    void raw_copy(int32_t dx, int32_t dy, Surface& src, int32_t sx, int32_t sy, int32_t w,
                  int32_t h);
    void raw_copy_keyed(int32_t dx, int32_t dy, Surface& src, int32_t sx, int32_t sy, int32_t w,
                        int32_t h);
    void raw_stretch(int32_t dx, int32_t dy, int32_t dw, int32_t dh, Surface& src, int32_t sx,
                     int32_t sy, int32_t sw, int32_t sh);
    void raw_stretch_smooth(int32_t dx, int32_t dy, int32_t dw, int32_t dh, Surface& src,
                            int32_t sx, int32_t sy, int32_t sw, int32_t sh);

    // Clipping front ends: -1 extents stand for the whole surface; what lies outside either
    // surface is cut off, and nothing happens when nothing is left.
    void blit(int32_t dx, int32_t dy, Surface& src, int32_t sx, int32_t sy, int32_t w, int32_t h,
              bool keyed);
    void stretch(int32_t dx, int32_t dy, int32_t dw, int32_t dh, Surface& src, int32_t sx,
                 int32_t sy, int32_t sw, int32_t sh, bool smooth);

  protected:
    Surface() = default;
    Surface(const Surface&) = default;
    Surface& operator=(const Surface&) = default;
};

// Copies rows pixels wide count, converting between formats; both addresses advance by their row
// step after each row. Widening fills the new low bits from the top bits of each channel.
void convert_rows(PixelFormat dst_format, uint8_t* dst, int32_t dst_step, PixelFormat src_format,
                  const uint8_t* src, int32_t src_step, int32_t count, int32_t rows);

}  // namespace tilomat
