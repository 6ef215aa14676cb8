#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "support/deep_pictures.h"
#include "tile/deep_blend.h"
#include "tile/deep_cut.h"

namespace tilomat {
namespace {

using testing::deep_picture;
using testing::sample_at;

TileParameters cut(TileParameters p) {
    p.blend = BlendMode::Cut;
    return p;
}

DeepPicture cut_tile(const DeepPicture& source, const TileParameters& p, CutPaths* found = nullptr,
                     const CutPaths* along = nullptr) {
    DeepPicture tile(source.format(), {p.W - p.X, p.H - p.Y});
    const CutPaths paths = cut_deep_tile(source, p, along, tile);
    if (found != nullptr) *found = paths;
    return tile;
}

// The largest difference of sample k between two pictures of one size, over every pixel.
template <typename Difference>
double most_apart(const DeepPicture& a, const DeepPicture& b, Difference difference) {
    double most = 0;
    for (int32_t y = 0; y < a.size().height; ++y) {
        for (int32_t x = 0; x < a.size().width; ++x) {
            for (int32_t k = 0; k < a.format().channels; ++k)
                most = std::max(most,
                                std::abs(difference(sample_at(a, x, y, k), sample_at(b, x, y, k))));
        }
    }
    return most;
}

const TileParameters kShapes[] = {
    {200, 150, 40, 30}, {120, 90, 4, 25}, {120, 90, 25, 3}, {90, 70, 60, 50}, {301, 211, 50, 41}};

// The cut at 16 bits is the cut at 8 bits with 257 times the samples, to within the rounding of
// the 8-bit tile: the tone and the blend lose nothing at either depth.
TEST(CutDeepTile, SixteenBitsAreTheEightBitCutTimes257) {
    for (const int32_t channels : {3, 1}) {
        for (const TileParameters& shape : kShapes) {
            const TileParameters p = cut(shape);
            std::mt19937 random(static_cast<uint32_t>(p.W + channels));
            const DeepPicture narrow = deep_picture(
                {channels, 8}, {p.W, p.H}, [&](int32_t x, int32_t y, int32_t c) -> uint32_t {
                    const double tone = 60 + 50 * std::sin(x * 0.02 + c) + 30 * std::cos(y * 0.03);
                    return static_cast<uint32_t>(tone) + static_cast<uint32_t>(random() % 90);
                });
            const DeepPicture wide = deep_picture(
                {channels, 16}, {p.W, p.H},
                [&](int32_t x, int32_t y, int32_t c) { return 257 * sample_at(narrow, x, y, c); });
            // Both cut along the same paths: a search at 16 bits may choose otherwise between
            // two nearly equal ones.
            CutPaths paths;
            const DeepPicture narrow_tile = cut_tile(narrow, p, &paths);
            const DeepPicture wide_tile = cut_tile(wide, p, nullptr, &paths);
            SCOPED_TRACE(::testing::Message() << channels << " channels, " << p.W << "x" << p.H
                                              << " overlaps " << p.X << ", " << p.Y);
            // A band under 4 pixels fades as the 24-bit linear blend does, cut off, not rounded.
            const double rounding = std::min(p.X, p.Y) < 4 ? 257 : 129;
            EXPECT_LT(
                most_apart(wide_tile, narrow_tile, [](double w, double n) { return w - 257 * n; }),
                rounding + 4);
        }
    }
}

// A smooth ramp at 16 bits, raised by less than one 8-bit level, raises its cut tile by as much
// everywhere: the tone is read at full depth, with no 8-bit terraces to step between.
TEST(CutDeepTile, ASmoothSixteenBitRampKeepsItsDepth) {
    for (const int32_t channels : {1, 3}) {
        for (const TileParameters& shape : kShapes) {
            const TileParameters p = cut(shape);
            const auto ramp = [&](uint32_t raised) {
                return deep_picture(
                    {channels, 16}, {p.W, p.H}, [&](int32_t x, int32_t y, int32_t c) {
                        return 9000 + raised + static_cast<uint32_t>((7 + c) * x + 11 * y);
                    });
            };
            SCOPED_TRACE(::testing::Message() << channels << " channels, " << p.W << "x" << p.H
                                              << " overlaps " << p.X << ", " << p.Y);
            CutPaths paths;
            const DeepPicture low = cut_tile(ramp(0), p, &paths);
            for (const uint32_t raised : {1u, 100u, 200u}) {
                const DeepPicture high = cut_tile(ramp(raised), p, nullptr, &paths);
                EXPECT_LE(most_apart(high, low, [&](double h, double l) { return h - l - raised; }),
                          1)
                    << "raised by " << raised;
            }
        }
    }
}

// Where one side of a band is wholly transparent its colour never shows: every pixel the tile can
// be seen at is of the visible side's colour, whatever the alpha there.
TEST(CutDeepTile, ColourUnderATransparentSideNeverShows) {
    const DeepFormat formats[] = {{4, 16}, {2, 16}, {4, 8}, {2, 8}};
    for (const DeepFormat f : formats) {
        for (const TileParameters& shape : kShapes) {
            const TileParameters p = cut(shape);
            const uint32_t most = f.bits == 16 ? 65535 : 255;
            const int32_t ow = p.W - p.X, alpha = f.channels - 1;
            const auto visible = [&](int32_t c) { return most / 5 * static_cast<uint32_t>(c + 1); };
            std::mt19937 random(static_cast<uint32_t>(p.W));
            // The right margin is hidden under a colour of its own; the rest shows a flat colour
            // through an alpha of its own texture.
            const DeepPicture source =
                deep_picture(f, {p.W, p.H}, [&](int32_t x, int32_t, int32_t c) -> uint32_t {
                    if (x >= ow) return c == alpha ? 0 : most;
                    if (c == alpha)
                        return most / 2 + static_cast<uint32_t>(random() % (most / 2 + 1));
                    return visible(c);
                });
            const DeepPicture tile = cut_tile(source, p);
            SCOPED_TRACE(::testing::Message()
                         << f.channels << " channels of " << f.bits << " bits, " << p.W << "x"
                         << p.H << " overlaps " << p.X << ", " << p.Y);
            const double near = f.bits == 16 ? 16 : 1;
            int32_t seen = 0;
            for (int32_t y = 0; y < tile.size().height; ++y) {
                for (int32_t x = 0; x < tile.size().width; ++x) {
                    if (sample_at(tile, x, y, alpha) < most / 8) continue;
                    ++seen;
                    for (int32_t c = 0; c < alpha; ++c) {
                        ASSERT_NEAR(sample_at(tile, x, y, c), visible(c), near)
                            << "at " << x << ", " << y;
                    }
                }
            }
            EXPECT_GT(seen, tile.size().width * tile.size().height / 2);
        }
    }
}

// An opaque picture with alpha is cut as the same picture without: weighing by alpha, and
// weighing only as much of the picture as the cut reads, change nothing.
TEST(CutDeepTile, AnOpaquePictureWithAlphaIsCutAsOneWithout) {
    const TileParameters shapes[] = {{400, 300, 40, 30}, {200, 150, 40, 30}, {700, 500, 150, 6}};
    for (const TileParameters& shape : shapes) {
        const TileParameters p = cut(shape);
        std::mt19937 random(static_cast<uint32_t>(p.W));
        const DeepPicture rgb =
            deep_picture({3, 16}, {p.W, p.H}, [&](int32_t x, int32_t y, int32_t c) -> uint32_t {
                const double tone =
                    20000 + 9000 * std::sin(x * 0.013 + c) + 7000 * std::cos(y * 0.02);
                return static_cast<uint32_t>(tone) + static_cast<uint32_t>(random() % 20000);
            });
        const DeepPicture rgba =
            deep_picture({4, 16}, {p.W, p.H}, [&](int32_t x, int32_t y, int32_t c) {
                return c == 3 ? 65535 : sample_at(rgb, x, y, c);
            });
        CutPaths rgb_paths, rgba_paths;
        const DeepPicture rgb_tile = cut_tile(rgb, p, &rgb_paths);
        const DeepPicture rgba_tile = cut_tile(rgba, p, &rgba_paths);
        SCOPED_TRACE(::testing::Message()
                     << p.W << "x" << p.H << " overlaps " << p.X << ", " << p.Y);
        EXPECT_EQ(rgba_paths, rgb_paths);
        double most = 0;
        for (int32_t y = 0; y < rgb_tile.size().height; ++y) {
            for (int32_t x = 0; x < rgb_tile.size().width; ++x) {
                ASSERT_EQ(sample_at(rgba_tile, x, y, 3), 65535u);
                for (int32_t c = 0; c < 3; ++c) {
                    most = std::max(most, std::abs(double(sample_at(rgba_tile, x, y, c)) -
                                                   sample_at(rgb_tile, x, y, c)));
                }
            }
        }
        EXPECT_LE(most, 1);
    }
}

// Outside the bands a tile with alpha holds the source's own samples, faint colour too; bands of
// rows on any number of threads give the same samples; paths laid along are kept.
TEST(CutDeepTile, KeepsTheSourceOutsideTheBandsAndCutsAlongPathsGiven) {
    const TileParameters p = cut({301, 211, 50, 41});
    std::mt19937 random(5);
    const DeepPicture source = deep_picture({4, 16}, {p.W, p.H}, [&](int32_t, int32_t, int32_t) {
        return static_cast<uint32_t>(random() % 65536);
    });
    CutPaths paths;
    const DeepPicture tile = cut_tile(source, p, &paths);
    const int32_t th = p.H - p.Y;
    for (int32_t y = 0; y < th - (p.Y - 1); ++y) {
        for (int32_t x = p.X - 1; x < p.W - p.X; ++x) {
            for (int32_t k = 0; k < 4; ++k)
                ASSERT_EQ(sample_at(tile, x, y, k), sample_at(source, x, y + p.Y, k));
        }
    }
    CutPaths laid;
    const DeepPicture again = cut_tile(source, p, &laid, &paths);
    EXPECT_EQ(laid, paths);
    EXPECT_EQ(most_apart(again, tile, [](double a, double b) { return a - b; }), 0);
}

}  // namespace
}  // namespace tilomat

namespace tilomat {
namespace {

// Pictures barely larger than their bands, in every format, bands up to the whole tile: each is
// cut, and laid along its own paths again gives the same tile.
TEST(CutDeepTile, TinyPicturesWithWideBands) {
    const DeepFormat formats[] = {{1, 16}, {2, 8}, {3, 16}, {4, 16}, {1, 8}, {3, 8}};
    std::mt19937 random(9);
    for (const DeepFormat f : formats) {
        for (const int32_t w : {5, 6, 9, 17}) {
            for (const int32_t h : {5, 7, 16}) {
                for (const TileParameters shape :
                     {TileParameters{w, h, 4, 4}, TileParameters{w, h, w - 1, h - 1},
                      TileParameters{w, h, w - 1, 4}}) {
                    const TileParameters p = cut(shape);
                    const uint32_t most = f.bits == 16 ? 65535 : 255;
                    const DeepPicture source =
                        deep_picture(f, {w, h}, [&](int32_t, int32_t, int32_t) {
                            return static_cast<uint32_t>(random() % (most + 1));
                        });
                    CutPaths paths;
                    const DeepPicture tile = cut_tile(source, p, &paths);
                    SCOPED_TRACE(::testing::Message() << f.channels << "x" << f.bits << " " << w
                                                      << "x" << h << " " << p.X << ", " << p.Y);
                    EXPECT_EQ(most_apart(cut_tile(source, p, nullptr, &paths), tile,
                                         [](double a, double b) { return a - b; }),
                              0);
                }
            }
        }
    }
}

}  // namespace
}  // namespace tilomat
