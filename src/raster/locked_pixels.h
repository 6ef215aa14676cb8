#pragma once

#include "foundation/deferred_error.h"
#include "raster/surface.h"

namespace tilomat {

// The locking discipline of the block operations: lock the destination rectangle, then the
// source rectangle, run the pixel work on their top-left addresses, unlock the source and the
// destination whatever happened, and only then let the first error end the operation.
template <typename Work>
void with_locked_pixels(Surface& dst, const Rect& dst_rect, Surface& src, const Rect& src_rect,
                        Work&& work) {
    bool dst_locked = false;
    bool src_locked = false;
    DeferredError error;
    error.run([&] {
        int32_t dst_step = 0;
        int32_t src_step = 0;
        const Point dst_at{dst_rect.x, dst_rect.y};
        uint8_t* d = dst.lock_pixels(&dst_at, dst_step);
        dst_locked = true;
        const Point src_at{src_rect.x, src_rect.y};
        const uint8_t* s = src.lock_pixels(&src_at, src_step);
        src_locked = true;
        work(d, dst_step, s, src_step);
    });
    if (src_locked) error.run([&] { src.unlock_pixels(src_rect); });
    if (dst_locked) error.run([&] { dst.unlock_pixels(dst_rect); });
    error.rethrow();
}

}  // namespace tilomat
