#include "tile/map_blend.h"

#include <algorithm>
#include <cmath>

namespace tilomat {

namespace {

// Bytes cannot hold 0: 128 is 1/255. A vector no longer than a few such roundings has no
// direction of its own left.
constexpr float kShortest = 4.0f / 255;

// A stored byte's component, from -1 to 1, and back.
float component(uint8_t byte) {
    return static_cast<float>(2 * int32_t{byte} - 255) / 255.0f;
}

uint8_t stored(float v) {
    return static_cast<uint8_t>(std::clamp((v + 1.0f) * 127.5f + 0.5f, 0.0f, 255.0f));
}

}  // namespace

void unit_normals(uint8_t* pixels, int32_t count) {
    for (uint8_t* at = pixels; at < pixels + 3 * static_cast<ptrdiff_t>(count); at += 3) {
        // Blue, green, red: Z, Y, X.
        const float z = component(at[0]), y = component(at[1]), x = component(at[2]);
        const float length = std::sqrt(x * x + y * y + z * z);
        if (length < kShortest) {
            at[0] = 255;
            at[1] = at[2] = 128;
            continue;
        }
        const float scale = 1.0f / length;
        at[0] = stored(z * scale);
        at[1] = stored(y * scale);
        at[2] = stored(x * scale);
    }
}

MapBlend::MapBlend(const uint8_t* map, int32_t map_stride, const TileParameters& p,
                   const CutPaths* paths, MapKind kind)
    : blend_(map, map_stride, p, paths),
      kind_(kind),
      width_(p.W - p.X),
      band_columns_(std::clamp(p.X - 1, 0, p.W - p.X)),
      band_rows_(std::clamp(p.Y - 1, 0, p.H - p.Y)) {}

void MapBlend::rows(int32_t first, int32_t end, uint8_t* out, int32_t out_stride) const {
    blend_.rows(first, end, out, out_stride);
    if (kind_ != MapKind::Normal) return;
    for (int32_t r = first; r < end; ++r, out += out_stride) {
        // The foot band's rows throughout, the side band's columns above them.
        unit_normals(out, r < band_rows_ ? width_ : band_columns_);
    }
}

}  // namespace tilomat
