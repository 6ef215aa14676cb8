#pragma once

#include <QRect>
#include <cstdint>
#include <memory>

#include "foundation/geometry.h"

class QPainter;

namespace tilomat {

class Image;
class Window;

// The raster operation every caller passes: a plain copy.
constexpr uint32_t kSrcCopy = 0x00CC0020;

// A window's painting pass, opened in its Paint handler and ended before the handler returns
// (the destructor ends it on every path). It draws an image's current frame.
class PaintContext {
  public:
    PaintContext();
    ~PaintContext();
    PaintContext(const PaintContext&) = delete;
    PaintContext& operator=(const PaintContext&) = delete;

    // Ends an open pass first. Only a window that is handling its Paint event can be begun.
    void begin(Window& window);
    // Does nothing when no pass is open.
    void end();
    // The client area being repainted.
    Rect paint_rect() const;
    // Copies a rectangle of the frame (y counted from the top), scaled to the destination. -1
    // for dw, dh, sw or sh is as large as the frame allows. Frames are drawn as they are stored,
    // without a copy; only raw frames can be drawn.
    void draw(int32_t dx, int32_t dy, int32_t dw, int32_t dh, Image& image, int32_t sx, int32_t sy,
              int32_t sw, int32_t sh, uint32_t raster_op);
    // Covers the area with whole copies of the image on a grid anchored at the client origin,
    // row by row from the top; the pass clips what reaches beyond. An empty image lays nothing.
    void tile(const Rect& area, Image& image);
    // The same with the grid moved and enlarged: a copy's top-left corner is at origin plus
    // whole copies, and each pixel of the image is a scale x scale block (nearest neighbour, no
    // blur). Only what lies inside the area is drawn.
    void tile_scaled(const Rect& area, Image& image, Point origin, int32_t scale);
    // A one-pixel line along a row or a column, in black and white dashes so that it shows on
    // any picture.
    void mark_line(Point from, Point to);

  private:
    QPainter& painter() const;

    std::unique_ptr<QPainter> painter_;
    QRect paint_rect_;
};

}  // namespace tilomat
