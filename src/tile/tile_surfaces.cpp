#include "tile/tile_surfaces.h"

#include <cerrno>
#include <limits>
#include <new>

#include "foundation/deferred_error.h"
#include "foundation/errors.h"
#include "images/bmp_image.h"
#include "tile/even_light.h"

namespace tilomat {

namespace {

const char* const kTileTag = "TILE";

// The bytes of a 24-bit picture, counted beyond 32 bits.
int64_t picture_bytes(int32_t width, int32_t height) {
    return ((int64_t{width} * 3 + 3) & ~int64_t{3}) * height;
}

// The light radius the source is evened with for p, in the source's own pixels; 0 when it is not
// evened. The blur runs on the source before any resample, so the default follows the source's
// size: the same share of the picture whatever size the source area asks for.
int32_t light_radius(const Image& source, const TileParameters& p) {
    if (!p.equalize) return 0;
    if (p.equalize_radius > 0) return p.equalize_radius;
    const Size size = source.get_size();
    return default_light_radius(size.width, size.height);
}

// Frame 0 of the source at the requested size, its light evened when asked. A source of that
// size left as it is is blended from its own pixels; any other is evened and scaled (not
// cropped) into a copy once per size and radius, and the source itself is never written to.
Surface& source_pixels(TileSurfaces& t, Image& source, const TileParameters& p) {
    require_tile_fits(p);
    source.SETNUM(0);
    if (source.get_format() != PixelFormat::Rgb24) throw_error(Text::ru("Неверный формат"), "IMG");
    const Size wanted{p.W, p.H};
    const int32_t radius = light_radius(source, p);
    if (source.get_size() == wanted && radius == 0) {
        t.scaled_source.free();
        return source;
    }
    if (!t.scaled_source.valid() || t.scaled_size != wanted || t.scaled_radius != radius) {
        // Forgotten first: a scaling that fails leaves no buffer that passes for another size.
        t.scaled_size = {};
        reshape_for_tile(t.scaled_source, wanted);
        if (radius == 0) {
            t.scaled_source.stretch(0, 0, p.W, p.H, source, 0, 0, -1, -1, true);
        } else if (source.get_size() == wanted) {
            even_light(t.scaled_source, source, radius);
        } else {
            MemorySurface evened;
            reshape_for_tile(evened, source.get_size());
            even_light(evened, source, radius);
            t.scaled_source.stretch(0, 0, p.W, p.H, evened, 0, 0, -1, -1, true);
        }
        t.scaled_size = wanted;
        t.scaled_radius = radius;
    }
    return t.scaled_source;
}

}  // namespace

void require_tile_fits(const TileParameters& p) {
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    const int64_t file_headers = BmpImage::kFileHeaderSize + kDibInfoSize;
    if (picture_bytes(p.W, p.H) > kLimit ||
        picture_bytes(p.W - p.X, p.H - p.Y) + file_headers > kLimit) {
        throw_error(Text::ru("Слишком большая плитка: изображение больше 2 ГБ"), kTileTag);
    }
}

void throw_no_tile_memory() {
    throw_error(Text::ru("Недостаточно памяти для плитки такого размера"), kTileTag);
}

void reshape_for_tile(MemorySurface& surface, Size size) {
    try {
        surface.reshape(PixelFormat::Rgb24, size.width, size.height);
    } catch (SystemCode code) {
        if (code != ENOMEM) throw;
        throw_no_tile_memory();
    } catch (const std::bad_alloc&) {
        throw_no_tile_memory();
    }
}

void TileSurfaces::with_source_rows(
    Image& source, const TileParameters& p,
    const std::function<void(const uint8_t* rows, int32_t stride)>& use) {
    Surface& pixels = source_pixels(*this, source, p);
    int32_t step = 0;
    const Point bottom_left{0, p.H - 1};
    const uint8_t* rows = pixels.lock_pixels(&bottom_left, step);
    DeferredError error;
    error.run([&] { use(rows, stride(PixelFormat::Rgb24, p.W)); });
    error.run([&] { pixels.unlock_pixels({0, 0, p.W, p.H}); });
    error.rethrow();
}

void TileSurfaces::generate_tile(Image& source, const TileParameters& p) {
    require_tile_fits(p);
    reshape_for_tile(tile_surface, {p.W - p.X, p.H - p.Y});
    uint8_t* tile = tile_surface.lock();
    DeferredError error;
    error.run([&] {
        with_source_rows(source, p, [&](const uint8_t* rows, int32_t step) {
            blend_tile(rows, step, p, tile, stride(PixelFormat::Rgb24, p.W - p.X));
        });
    });
    tile_surface.unlock();
    error.rethrow();
    tile_valid = true;
    if (repaint_preview) repaint_preview();
}

}  // namespace tilomat
