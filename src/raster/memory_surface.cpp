/*
 * Reshaping frees the old block before allocating, and records the new shape even if the
 * allocation then throws.
 */
#include "raster/memory_surface.h"

namespace tilomat {

MemorySurface::MemorySurface(PixelFormat format, int32_t width, int32_t height) {
    reshape(format, width, height);
}

void MemorySurface::reshape(PixelFormat format, int32_t width, int32_t height) {
    buffer_.free();
    format_ = format;
    width_ = width;
    height_ = height;
    buffer_.alloc(image_size(format, width, height));
}

}  // namespace tilomat
