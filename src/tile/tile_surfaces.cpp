#include "tile/tile_surfaces.h"

#include "foundation/deferred_error.h"
#include "foundation/errors.h"

namespace tilomat {

void TileSurfaces::generate_tile(const TileParameters& p) {
    Image& source = *source_image;
    source.SETNUM(0);
    if (source.get_format() != PixelFormat::Rgb24) throw_error("Неверный формат", "IMG");

    // A source of the requested size is blended from its own pixels; any other is scaled (not
    // cropped) once per size.
    const Size wanted{p.W, p.H};
    Surface* pixels = &scaled_source;
    if (source.get_size() == wanted) {
        scaled_source.free();
        pixels = &source;
    } else if (!scaled_source.valid() || scaled_size != wanted) {
        scaled_source.reshape(PixelFormat::Rgb24, p.W, p.H);
        scaled_source.stretch(0, 0, p.W, p.H, source, 0, 0, -1, -1, true);
        scaled_size = wanted;
    }

    tile_surface.reshape(PixelFormat::Rgb24, p.W - p.X, p.H - p.Y);
    uint8_t* tile = tile_surface.lock();
    DeferredError error;
    error.run([&] {
        int32_t step = 0;
        const Point bottom_left{0, p.H - 1};
        const uint8_t* rows = pixels->lock_pixels(&bottom_left, step);
        blend_tile(rows, stride(PixelFormat::Rgb24, p.W), p, tile,
                   stride(PixelFormat::Rgb24, p.W - p.X));
        pixels->unlock_pixels({0, 0, p.W, p.H});
    });
    tile_surface.unlock();
    error.rethrow();
    tile_valid = true;
    if (repaint_preview) repaint_preview();
}

}  // namespace tilomat
