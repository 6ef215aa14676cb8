#pragma once

#include <cstdint>
#include <string>

#include "foundation/geometry.h"

namespace tilomat {

// How the preview lays its copies: at a zoom of 2 to the power level, from 1/8 to 16, with a
// copy's top-left corner at origin (client coordinates). Above 1:1 each tile pixel is a square
// block of block() screen pixels; below it each screen pixel averages reduction() x reduction()
// tile pixels. Every run starts at 1:1 from the client origin, which is the plain tiling.
struct PreviewView {
    static constexpr int32_t kMinLevel = -3;
    static constexpr int32_t kMaxLevel = 4;

    int32_t level = 0;
    Point origin;
    bool marks = false;

    int32_t block() const { return level > 0 ? 1 << level : 1; }
    int32_t reduction() const { return level < 0 ? 1 << -level : 1; }
    // 1:1 with a copy at the client origin and no marks.
    bool plain(Size tile) const;
    // How far apart on the screen the picture repeats: a copy's size, or when a copy's size
    // is not a whole number of screen pixels, the few copies that make one.
    Size period(Size tile) const;

    // Steps the zoom by steps (positive: in) within the bounds, so that the tile pixel under
    // the screen pixel at stays under it; returns whether the zoom changed.
    bool zoom_about(Point at, int32_t steps, Size tile);
    // Back to the plain tiling's 1:1 and origin; the marks stay as they are.
    void reset();
    void pan(int32_t dx, int32_t dy, Size tile);
    // Puts a corner where four copies meet at the centre of the client area.
    void centre_seam(Size client, Size tile);

    // The tile pixels (x, y counted from the top) that the screen pixel at shows: one pixel at
    // 1:1 and above, reduction() x reduction() below.
    Rect tile_pixels_at(Point at, Size tile) const;
    // The zoom as the title names it: "400 %", "12,5 %".
    std::string percent() const;

  private:
    void wrap_origin(Size tile);
};

}  // namespace tilomat
