#include "tile/map_blend.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tilomat {

namespace {

// A stored sample's component, from -1 to 1, and back.
template <typename T>
float component(T v) {
    constexpr int32_t kMost = std::numeric_limits<T>::max();
    return static_cast<float>(2 * int32_t{v} - kMost) / static_cast<float>(kMost);
}

template <typename T>
T stored(float v) {
    constexpr float kMost = std::numeric_limits<T>::max();
    return static_cast<T>(std::clamp((v + 1.0f) * (kMost / 2) + 0.5f, 0.0f, kMost));
}

// Makes count vectors unit length, step samples apart, their X at x, Y at 1 and Z at z. Samples
// cannot hold 0: the middle one is 1/2 of a unit above it. A vector no longer than a few such
// roundings has no direction of its own left, and points straight out of the surface.
template <typename T>
void unit_vectors(T* pixels, int32_t count, int32_t step, int32_t x, int32_t z) {
    constexpr int32_t kMost = std::numeric_limits<T>::max();
    constexpr float kShortest = 4.0f / kMost;
    for (T* at = pixels; at < pixels + static_cast<ptrdiff_t>(step) * count; at += step) {
        const float vz = component(at[z]), vy = component(at[1]), vx = component(at[x]);
        const float length = std::sqrt(vx * vx + vy * vy + vz * vz);
        if (length < kShortest) {
            at[z] = kMost;
            at[1] = at[x] = (kMost + 1) / 2;
            continue;
        }
        const float scale = 1.0f / length;
        at[z] = stored<T>(vz * scale);
        at[1] = stored<T>(vy * scale);
        at[x] = stored<T>(vx * scale);
    }
}

// The tile's columns that the bands blend in stored row r: all of a foot band's row, the side
// band's above it.
int32_t band_columns(const TileParameters& p, int32_t r) {
    const int32_t width = p.W - p.X;
    return r < std::clamp(p.Y - 1, 0, p.H - p.Y) ? width : std::clamp(p.X - 1, 0, width);
}

}  // namespace

void unit_normals(uint8_t* pixels, int32_t count) {
    // Blue, green, red: Z, Y, X.
    unit_vectors(pixels, count, 3, 2, 0);
}

void unit_normals(DeepPicture& tile, const TileParameters& p) {
    const DeepFormat f = tile.format();
    if (f.grey()) return;
    with_sample_type(f, [&]<typename T>(const T*) {
        for (int32_t r = 0; r < tile.size().height; ++r) {
            // Red, green, blue: X, Y, Z.
            unit_vectors(reinterpret_cast<T*>(tile.stored_row(r)), band_columns(p, r), f.channels,
                         0, 2);
        }
    });
}

MapBlend::MapBlend(const uint8_t* map, int32_t map_stride, const TileParameters& p,
                   const CutPaths* paths, MapKind kind, FootCut when)
    : blend_(map, map_stride, p, paths, when), kind_(kind), p_(p) {}

void MapBlend::rows(int32_t first, int32_t end, uint8_t* out, int32_t out_stride) const {
    blend_.rows(first, end, out, out_stride);
    if (kind_ != MapKind::Normal) return;
    for (int32_t r = first; r < end; ++r, out += out_stride)
        unit_normals(out, band_columns(p_, r));
}

}  // namespace tilomat
