#include "tile/map_blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "raster/row_bands.h"
#include "tile/cut_blend.h"
#include "tile_pictures.h"

namespace tilomat {
namespace {

std::vector<uint8_t> map_tile(const std::vector<uint8_t>& map, const TileParameters& p,
                              const CutPaths* paths, MapKind kind) {
    const MapBlend blend(map.data(), row_stride(p.W), p, paths, kind);
    const int32_t ts = row_stride(p.W - p.X);
    std::vector<uint8_t> tile(static_cast<size_t>(ts) * static_cast<size_t>(p.H - p.Y));
    // In two bands, as the writer may ask for them.
    const int32_t half = (p.H - p.Y) / 2;
    blend.rows(0, half, tile.data(), ts);
    blend.rows(half, p.H - p.Y, tile.data() + static_cast<ptrdiff_t>(half) * ts, ts);
    return tile;
}

TileParameters in_mode(TileParameters p, BlendMode mode) {
    p.blend = mode;
    return p;
}

constexpr BlendMode kModes[] = {BlendMode::Linear, BlendMode::Cut};

// The negative of the leading picture tiles to the negative of its tile, in either mode: it is
// blended, and cut, where the leading picture is.
TEST(MapBlend, AMapIsBlendedAlongTheLeadingPicturesCuts) {
    for (const BlendMode mode : kModes) {
        const TileParameters p = in_mode({160, 120, 36, 28}, mode);
        const auto source = texture(p.W, p.H, 3);
        auto negative = source;
        for (auto& v : negative)
            v = static_cast<uint8_t>(255 - v);
        const TileBlend leading(source.data(), row_stride(p.W), p);
        EXPECT_EQ(leading.paths() != nullptr, mode == BlendMode::Cut);
        const auto tile = map_tile(source, p, leading.paths(), MapKind::Plain);
        const auto laid = map_tile(negative, p, leading.paths(), MapKind::Plain);
        ASSERT_EQ(laid.size(), tile.size());
        for (size_t at = 0; at < tile.size(); ++at)
            ASSERT_LE(std::abs(laid[at] + tile[at] - 255), 1) << at;
    }
}

// A vector of a 24-bit normal map's pixel (blue, green, red: Z, Y, X).
struct Normal {
    double x, y, z;
};

Normal normal_at(const uint8_t* at) {
    const auto c = [](uint8_t b) { return (2.0 * b - 255) / 255; };
    return {c(at[2]), c(at[1]), c(at[0])};
}

double length(Normal n) {
    return std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

void store(Normal n, uint8_t* at) {
    const double l = length(n);
    const auto b = [l](double v) { return static_cast<uint8_t>(std::lround((v / l + 1) * 127.5)); };
    at[0] = b(n.z);
    at[1] = b(n.y);
    at[2] = b(n.x);
}

// Two clearly different normal fields meet in each band: leaning left and down on the picture's
// left and lower parts, right and up on the others, with a little noise. A plain blend of them
// is far shorter than 1 in the middle of the bands; the normal map's stays unit length there,
// and every pixel outside the bands is the plain blend's.
TEST(MapBlend, ANormalMapsTileHoldsUnitVectors) {
    for (const BlendMode mode : kModes) {
        const TileParameters p = in_mode({160, 120, 36, 28}, mode);
        std::mt19937 random(9);
        const auto map = make_picture(p.W, p.H, [&](int32_t t, int32_t c, uint8_t* at) {
            const double jitter = static_cast<double>(random() % 100) / 1000;
            store({c < p.W / 2 ? -0.7 : 0.7, t < p.H / 2 ? -0.7 : 0.7, 0.1 + jitter}, at);
        });
        const TileBlend leading(map.data(), row_stride(p.W), p);
        const auto plain = map_tile(map, p, leading.paths(), MapKind::Plain);
        const auto normal = map_tile(map, p, leading.paths(), MapKind::Normal);
        const int32_t ts = row_stride(p.W - p.X);
        double shortest_plain = 1, worst = 0;
        for (int32_t r = 0; r < p.H - p.Y; ++r) {
            for (int32_t c = 0; c < p.W - p.X; ++c) {
                const size_t at = static_cast<size_t>(r * ts + 3 * c);
                worst = std::max(worst, std::abs(length(normal_at(&normal[at])) - 1));
                shortest_plain = std::min(shortest_plain, length(normal_at(&plain[at])));
                if (r >= p.Y - 1 && c >= p.X - 1) {
                    for (size_t k = at; k < at + 3; ++k)
                        ASSERT_EQ(normal[k], plain[k]) << r << " " << c;
                }
            }
        }
        EXPECT_LT(worst, 0.04) << static_cast<int>(mode);
        EXPECT_LT(shortest_plain, 0.3) << static_cast<int>(mode);

        // Bands of rows made side by side, as the writer makes them, give the same bytes.
        const MapBlend blend(map.data(), row_stride(p.W), p, leading.paths(), MapKind::Normal);
        std::vector<uint8_t> banded(normal.size());
        in_row_bands(p.H - p.Y, 1 << 20, [&](int32_t first, int32_t end) {
            blend.rows(first, end, banded.data() + static_cast<ptrdiff_t>(first) * ts, ts);
        });
        EXPECT_EQ(banded, normal);
    }
}

TEST(MapBlend, AVectorTooShortToHaveADirectionPointsOutOfTheSurface) {
    struct Case {
        uint8_t in[3], out[3];
    };
    const Case cases[] = {
        {{128, 127, 128}, {255, 128, 128}},  // as near nothing as bytes come
        {{129, 127, 128}, {255, 128, 128}},  // a few roundings
        {{191, 128, 128}, {255, 129, 129}},  // half as long: twice as far out, rounding too
        {{128, 128, 0}, {128, 128, 0}},      // unit length along -X already
    };
    for (const Case& c : cases) {
        uint8_t pixel[3] = {c.in[0], c.in[1], c.in[2]};
        unit_normals(pixel, 1);
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 3), std::vector<uint8_t>(c.out, c.out + 3))
            << int{c.in[0]} << " " << int{c.in[1]} << " " << int{c.in[2]};
    }
}

}  // namespace
}  // namespace tilomat
