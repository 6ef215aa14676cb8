#include "tile/tile_surfaces.h"

#include "foundation/deferred_error.h"
#include "foundation/errors.h"

namespace tilomat {

namespace {

// Frame 0 of the source at the requested size. A source of that size is blended from its own
// pixels; any other is scaled (not cropped) once per size.
Surface& source_pixels(TileSurfaces& t, const TileParameters& p) {
    Image& source = *t.source_image;
    source.SETNUM(0);
    if (source.get_format() != PixelFormat::Rgb24) throw_error(Text::ru("Неверный формат"), "IMG");
    const Size wanted{p.W, p.H};
    if (source.get_size() == wanted) {
        t.scaled_source.free();
        return source;
    }
    if (!t.scaled_source.valid() || t.scaled_size != wanted) {
        t.scaled_source.reshape(PixelFormat::Rgb24, p.W, p.H);
        t.scaled_source.stretch(0, 0, p.W, p.H, source, 0, 0, -1, -1, true);
        t.scaled_size = wanted;
    }
    return t.scaled_source;
}

}  // namespace

void TileSurfaces::with_source_rows(
    const TileParameters& p, const std::function<void(const uint8_t* rows, int32_t stride)>& use) {
    Surface& pixels = source_pixels(*this, p);
    int32_t step = 0;
    const Point bottom_left{0, p.H - 1};
    const uint8_t* rows = pixels.lock_pixels(&bottom_left, step);
    DeferredError error;
    error.run([&] { use(rows, stride(PixelFormat::Rgb24, p.W)); });
    error.run([&] { pixels.unlock_pixels({0, 0, p.W, p.H}); });
    error.rethrow();
}

void TileSurfaces::generate_tile(const TileParameters& p) {
    tile_surface.reshape(PixelFormat::Rgb24, p.W - p.X, p.H - p.Y);
    uint8_t* tile = tile_surface.lock();
    DeferredError error;
    error.run([&] {
        with_source_rows(p, [&](const uint8_t* rows, int32_t step) {
            blend_tile(rows, step, p, tile, stride(PixelFormat::Rgb24, p.W - p.X));
        });
    });
    tile_surface.unlock();
    error.rethrow();
    tile_valid = true;
    if (repaint_preview) repaint_preview();
}

}  // namespace tilomat
