#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "support/deep_pictures.h"
#include "tile/deep_blend.h"

namespace tilomat {
namespace {

using testing::deep_picture;

// Sample k of a stored pixel (row counted bottom-up from 0, column from 0), as a real number.
double stored_sample(const DeepPicture& picture, int32_t row, int32_t col, int32_t k) {
    return testing::sample_at(picture, col, picture.size().height - 1 - row, k);
}

// The blend of one sample as real numbers, in stored rows i and columns j counted from 1 as the
// 24-bit rule counts them: the fades are (X - j) / X and (Y - i) / Y exactly, and colour is
// weighed by alpha when the picture has it.
double reference_sample(const DeepPicture& src, const TileParameters& p, int32_t i, int32_t j,
                        int32_t k) {
    const int32_t ow = p.W - p.X, oh = p.H - p.Y;
    const DeepFormat f = src.format();
    const int32_t alpha_k = f.has_alpha() ? f.channels - 1 : -1;
    struct Term {
        double weight;
        int32_t row, col;
    };
    std::vector<Term> terms;
    const double a = static_cast<double>(p.X - j) / p.X, b = static_cast<double>(p.Y - i) / p.Y;
    const Term P{0, i - 1, j - 1}, H{0, i - 1, j - 1 + ow}, V{0, i - 1 + oh, j - 1},
        D{0, i - 1 + oh, j - 1 + ow};
    const auto with = [](Term t, double w) { return Term{w, t.row, t.col}; };
    if (j < p.X && i < p.Y) {
        terms = a >= b ? std::vector<Term>{with(H, a - b), with(D, b), with(P, 1 - a)}
                       : std::vector<Term>{with(D, a), with(V, b - a), with(P, 1 - b)};
    } else if (j < p.X) {
        terms = {with(H, a), with(P, 1 - a)};
    } else if (i < p.Y) {
        terms = {with(V, b), with(P, 1 - b)};
    } else {
        terms = {with(P, 1)};
    }
    double alpha = 0, weighed = 0, plain = 0;
    for (const Term& t : terms) {
        const double s = stored_sample(src, t.row, t.col, k);
        const double w = alpha_k < 0 ? 1 : stored_sample(src, t.row, t.col, alpha_k);
        alpha += t.weight * w;
        weighed += t.weight * w * s;
        plain += t.weight * s;
    }
    if (k == alpha_k || alpha_k < 0 || alpha == 0) return plain;
    return weighed / alpha;
}

TEST(BlendDeepTile, MatchesTheBlendInExactFractionsRoundedOnce) {
    const DeepFormat formats[] = {{3, 16}, {1, 16}, {4, 16}, {2, 16}, {4, 8}, {2, 8}};
    const TileParameters cases[] = {{10, 8, 1, 1},
                                    {10, 8, 9, 7},
                                    {17, 13, 12, 2},
                                    {17, 13, 2, 11},
                                    {64, 48, 16, 16},
                                    {5, 40, 2, 20},
                                    // Bands of rows on several threads.
                                    {301, 211, 50, 41}};
    std::mt19937 random(11);
    for (const DeepFormat f : formats) {
        for (const TileParameters& p : cases) {
            const uint32_t most = f.bits == 16 ? 65535 : 255;
            // Alpha is often 0 or full, so that both the plain and the weighed colour are met.
            const DeepPicture src =
                deep_picture(f, {p.W, p.H}, [&](int32_t, int32_t, int32_t c) -> uint32_t {
                    const auto r = static_cast<uint32_t>(random());
                    if (f.has_alpha() && c == f.channels - 1 && r % 3 != 0) {
                        return r % 3 == 1 ? 0 : most;
                    }
                    return r % (most + 1);
                });
            DeepPicture tile(f, {p.W - p.X, p.H - p.Y});
            blend_deep_tile(src, p, tile);
            double worst = 0;
            for (int32_t i = 1; i <= p.H - p.Y; ++i) {
                for (int32_t j = 1; j <= p.W - p.X; ++j) {
                    for (int32_t k = 0; k < f.channels; ++k) {
                        const double made = stored_sample(tile, i - 1, j - 1, k);
                        worst = std::max(worst, std::abs(made - reference_sample(src, p, i, j, k)));
                    }
                }
            }
            // Rounded once to nearest: never more than half a unit off the exact value.
            EXPECT_LE(worst, 0.5 + 1e-6) << f.channels << "x" << f.bits << " " << p.W << "x" << p.H
                                         << " X=" << p.X << " Y=" << p.Y;
        }
    }
}

TEST(BlendDeepTile, ColourUnderATransparentSideNeverShows) {
    // The right margin (the side band's far side) and the top margin (the foot band's far side)
    // are fully transparent and hide bright red; the rest is opaque grey-blue.
    const TileParameters p{40, 30, 10, 8};
    for (const int32_t bits : {8, 16}) {
        const uint32_t most = bits == 16 ? 65535 : 255;
        const DeepPicture src =
            deep_picture({4, bits}, {p.W, p.H}, [&](int32_t x, int32_t y, int32_t c) {
                const bool hidden = x >= p.W - p.X || y < p.Y;
                if (c == 3) return hidden ? 0u : most;
                if (hidden) return c == 0 ? most : 0u;
                return most / (c + 2);
            });
        DeepPicture tile({4, bits}, {p.W - p.X, p.H - p.Y});
        blend_deep_tile(src, p, tile);
        for (int32_t y = 0; y < tile.size().height; ++y) {
            for (int32_t x = 0; x < tile.size().width; ++x) {
                for (int32_t c = 0; c < 3; ++c) {
                    ASSERT_EQ(testing::sample_at(tile, x, y, c), most / (c + 2))
                        << bits << " bits at " << x << "," << y;
                }
            }
        }
        // Alpha itself fades like any channel: the first column is nearly all the far side's,
        // on the tile's top row, which the foot band leaves alone.
        EXPECT_EQ(testing::sample_at(tile, 0, 0, 3), (most + p.X / 2) / p.X);
        EXPECT_EQ(testing::sample_at(tile, tile.size().width - 1, 0, 3), most);
    }
}

}  // namespace
}  // namespace tilomat
