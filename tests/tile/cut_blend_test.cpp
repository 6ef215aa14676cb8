#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "raster/row_bands.h"
#include "tile/band_cut.h"
#include "tile/cut_blend.h"
#include "tile/tile_blend.h"
#include "tile_pictures.h"

namespace tilomat {
namespace {

// count values of fine noise, -6 to 6, different for every seed.
std::vector<int8_t> fine_noise(int32_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<int8_t> noise(static_cast<size_t>(count));
    for (auto& n : noise)
        n = static_cast<int8_t>(static_cast<int32_t>(random() % 13) - 6);
    return noise;
}

std::vector<uint8_t> tile_of(const std::vector<uint8_t>& src, const TileParameters& p) {
    const int32_t ts = row_stride(p.W - p.X);
    std::vector<uint8_t> tile(static_cast<size_t>(ts) * static_cast<size_t>(p.H - p.Y));
    blend_tile(src.data(), row_stride(p.W), p, tile.data(), ts);
    return tile;
}

TileParameters cut(TileParameters p) {
    p.blend = BlendMode::Cut;
    return p;
}

const TileParameters kShapes[] = {{200, 150, 40, 30}, {120, 90, 4, 25},  {120, 90, 25, 4},
                                  {90, 70, 60, 50},   {90, 80, 70, 60},  {300, 40, 90, 12},
                                  {40, 300, 12, 90},  {701, 331, 50, 41}};

TEST(CutBlend, KeepsEveryPixelOutsideTheBandsAndChangesTheBands) {
    for (const TileParameters& shape : kShapes) {
        const auto src = texture(shape.W, shape.H, 3);
        const auto linear = tile_of(src, shape);
        const auto cut_tile = tile_of(src, cut(shape));
        ASSERT_EQ(cut_tile.size(), linear.size());
        const int32_t ts = row_stride(shape.W - shape.X);
        int64_t band_changes = 0;
        for (int32_t r = 0; r < shape.H - shape.Y; ++r) {
            for (int32_t b = 0; b < 3 * (shape.W - shape.X); ++b) {
                const size_t at = static_cast<size_t>(r * ts + b);
                if (r >= shape.Y - 1 && b / 3 >= shape.X - 1) {
                    ASSERT_EQ(cut_tile[at], linear[at]) << shape.W << "x" << shape.H << " " << r;
                } else {
                    band_changes += cut_tile[at] != linear[at];
                }
            }
        }
        EXPECT_GT(band_changes, 0) << shape.W << "x" << shape.H;
    }
}

TEST(CutBlend, NarrowOverlapsFadeAsTheLinearBlend) {
    // Both narrow: the linear blend's own bytes.
    for (const TileParameters& p :
         {TileParameters{50, 40, 1, 1}, TileParameters{50, 40, 3, 2}, TileParameters{9, 7, 3, 3}}) {
        const auto src = texture(p.W, p.H, 5);
        EXPECT_EQ(tile_of(src, cut(p)), tile_of(src, p)) << p.X << " " << p.Y;
    }
    // One narrow: that band fades as in the linear blend beyond the other band.
    const TileParameters p{80, 70, 3, 20};
    const auto src = texture(p.W, p.H, 6);
    const auto linear = tile_of(src, p), cut_tile = tile_of(src, cut(p));
    const int32_t ts = row_stride(p.W - p.X);
    for (int32_t r = p.Y - 1; r < p.H - p.Y; ++r) {
        for (int32_t b = 0; b < 3 * (p.X - 1); ++b) {
            const size_t at = static_cast<size_t>(r * ts + b);
            EXPECT_LE(std::abs(cut_tile[at] - linear[at]), 1) << r << " " << b;
        }
    }
}

// Bands of fewer than 4 pixels only fade: every byte outside a band that is cut is the linear
// blend's own, rounding and all.
TEST(CutBlend, ANarrowBandIsTheLinearBlendsBytes) {
    for (const TileParameters& p :
         {TileParameters{130, 120, 2, 40}, TileParameters{130, 120, 3, 40},
          TileParameters{130, 120, 40, 2}, TileParameters{130, 120, 40, 3},
          TileParameters{61, 47, 3, 4}}) {
        const auto src = texture(p.W, p.H, 7);
        const auto linear = tile_of(src, p), cut_tile = tile_of(src, cut(p));
        const int32_t ts = row_stride(p.W - p.X);
        int32_t same = 0;
        for (int32_t r = 0; r < p.H - p.Y; ++r) {
            for (int32_t b = 0; b < 3 * (p.W - p.X); ++b) {
                if ((p.X >= 4 && b / 3 < p.X - 1) || (p.Y >= 4 && r < p.Y - 1)) continue;
                const size_t at = static_cast<size_t>(r * ts + b);
                ASSERT_EQ(cut_tile[at], linear[at]) << p.X << "x" << p.Y << " " << r << " " << b;
                ++same;
            }
        }
        EXPECT_GT(same, 3 * (p.W - p.X)) << p.X << "x" << p.Y;
    }
}

// A plain grey with fine noise under light that falls across it: the cut's tone along each band
// row and column must be the linear fade's, whichever way the light falls and however narrow
// the band, or the seam shows as a light or dark edge along the cut.
TEST(CutBlend, KeepsTheLinearFadesToneUnderLightFromAnySide) {
    constexpr int32_t kW = 600, kH = 400;
    const std::vector<int8_t> noise = fine_noise(kW * kH, 21);
    struct Light {
        double across, down;  // levels per pixel to the right and up
    };
    for (const Light light : {Light{0.3, 0}, Light{-0.3, 0}, Light{0, 0.4}, Light{0, -0.4}}) {
        for (const auto& [x, y] : {std::pair{8, 8}, {32, 32}, {48, 48}, {96, 96}, {24, 64}}) {
            const TileParameters p{kW, kH, x, y};
            const int32_t ow = kW - x, oh = kH - y, ts = row_stride(ow);
            // The noise repeats at the tile's size, so that the bands' detail is alike on both
            // sides and only the light tells them apart.
            const auto src = make_source(kW, kH, [&](int32_t t, int32_t c, int32_t k) {
                const double lit = 128 + light.across * (c - kW / 2) + light.down * (t - kH / 2);
                return static_cast<uint8_t>(lit + 4 * k +
                                            noise[static_cast<size_t>(t % oh * kW + c % ow)]);
            });
            const auto linear = tile_of(src, p), cut_tile = tile_of(src, cut(p));
            // The mean of n pixels from (r, c) on, dr and dc apart, in tile less in linear.
            const auto step = [&](int32_t r, int32_t c, int32_t dr, int32_t dc, int32_t n, int k) {
                double sum = 0;
                for (int32_t i = 0; i < n; ++i) {
                    const size_t at = static_cast<size_t>((r + i * dr) * ts + 3 * (c + i * dc) + k);
                    sum += cut_tile[at] - linear[at];
                }
                return sum / n;
            };
            for (int32_t k = 0; k < 3; ++k) {
                for (int32_t c = 0; c < x - 1; ++c) {
                    ASSERT_LE(std::abs(step(y - 1, c, 1, 0, oh - y + 1, k)), 1.0)
                        << light.across << "/" << light.down << " " << x << "x" << y << " column "
                        << c;
                }
                for (int32_t r = 0; r < y - 1; ++r) {
                    ASSERT_LE(std::abs(step(r, x - 1, 0, 1, ow - x + 1, k)), 1.0)
                        << light.across << "/" << light.down << " " << x << "x" << y << " row "
                        << r;
                }
            }
        }
    }
}

TEST(CutBlend, TheSameBytesOnAnyNumberOfThreadsAndInAnyBandsOfRows) {
    const TileParameters p = cut({701, 331, 64, 48});
    const auto src = texture(p.W, p.H, 9);
    const auto whole = tile_of(src, p);
    limit_band_threads(1);
    const auto one_thread = tile_of(src, p);
    limit_band_threads(3);
    const auto three_threads = tile_of(src, p);
    limit_band_threads(0);
    EXPECT_EQ(one_thread, whole);
    EXPECT_EQ(three_threads, whole);

    const int32_t ts = row_stride(p.W - p.X);
    std::vector<uint8_t> by_rows(whole.size(), 0);
    const TileBlend blend(src.data(), row_stride(p.W), p);
    for (int32_t first = 0; first < p.H - p.Y; first += 7) {
        const int32_t end = std::min(first + 7, p.H - p.Y);
        blend.rows(first, end, by_rows.data() + static_cast<size_t>(first * ts), ts);
    }
    EXPECT_EQ(by_rows, whole);
}

// Cut meanwhile, the foot band is made on a thread of its own while the rows above it are: its
// rows, asked for by several threads at once, the moment the blend is made, come out as they do
// when it is made at once; a blend dropped while its foot band is still being made waits for it.
TEST(CutBlend, TheFootBandIsTheSameHoweverManyRowsWaitForIt) {
    for (const TileParameters& shape : kShapes) {
        const TileParameters p = cut(shape);
        const auto src = texture(p.W, p.H, 17);
        const auto whole = tile_of(src, p);
        const int32_t ts = row_stride(p.W - p.X), oh = p.H - p.Y;
        std::vector<uint8_t> by_threads(whole.size(), 0);
        {
            const TileBlend blend(src.data(), row_stride(p.W), p, nullptr, FootCut::Meanwhile);
            constexpr int32_t kThreads = 6;
            std::vector<std::thread> threads;
            for (int32_t t = 0; t < kThreads; ++t) {
                threads.emplace_back([&, t] {
                    for (int32_t r = t; r < oh; r += kThreads)
                        blend.rows(r, r + 1, by_threads.data() + static_cast<size_t>(r * ts), ts);
                });
            }
            for (auto& thread : threads)
                thread.join();
        }
        EXPECT_EQ(by_threads, whole) << p.W << "x" << p.H << " " << p.X << "/" << p.Y;
        for (int32_t i = 0; i < 10; ++i)
            const TileBlend dropped(src.data(), row_stride(p.W), p, nullptr, FootCut::Meanwhile);
    }
}

// Sources of a batch are cut side by side, their bands on the shared band threads: each must
// come out as it does alone.
TEST(CutBlend, SeveralCutsSideBySideGiveTheirOwnBytes) {
    const TileParameters p = cut({301, 257, 64, 40});
    std::vector<std::vector<uint8_t>> sources, alone;
    for (uint32_t seed = 0; seed < 4; ++seed) {
        sources.push_back(texture(p.W, p.H, 30 + seed));
        alone.push_back(tile_of(sources.back(), p));
    }
    for (int32_t limit : {0, 2}) {
        limit_band_threads(limit);
        std::vector<std::vector<uint8_t>> together(8);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < together.size(); ++t)
            threads.emplace_back([&, t] { together[t] = tile_of(sources[t % 4], p); });
        for (auto& thread : threads)
            thread.join();
        limit_band_threads(0);
        for (size_t t = 0; t < together.size(); ++t)
            EXPECT_EQ(together[t], alone[t % 4]) << limit << " " << t;
    }
}

TEST(CutBlend, ASourceThatAlreadyRepeatsAtTheTilesSizeIsItsOwnTile) {
    // Every band, the corner among them, then joins a pixel to its own copy: nothing may change.
    for (const TileParameters& p :
         {TileParameters{260, 200, 80, 60}, TileParameters{300, 180, 92, 20}}) {
        const int32_t ow = p.W - p.X, oh = p.H - p.Y;
        const auto base = texture(ow, oh, 11);
        const int32_t bs = row_stride(ow);
        const auto src = make_source(p.W, p.H, [&](int32_t t, int32_t c, int32_t k) {
            return base[static_cast<size_t>((t % oh) * bs + 3 * (c % ow) + k)];
        });
        const auto tile = tile_of(src, cut(p));
        const int32_t ts = row_stride(ow);
        for (int32_t r = 0; r < oh; ++r) {
            for (int32_t b = 0; b < 3 * ow; ++b) {
                ASSERT_EQ(tile[static_cast<size_t>(r * ts + b)],
                          base[static_cast<size_t>(r * bs + b)])
                    << r << " " << b;
            }
        }
    }
}

// Two unrelated patterns of the same tone meet in the side band: away from the narrow fade across
// the cut, each pixel is one pattern's or the other's, not a mix of both as the linear fade makes.
TEST(CutBlend, TheSideBandShowsOnePatternOrTheOtherNotBoth) {
    const TileParameters p{240, 120, 60, 1};
    const int32_t ow = p.W - p.X;
    const auto src = make_source(p.W, p.H, [&](int32_t t, int32_t c, int32_t) {
        const bool stripe = c >= ow ? (t / 3) % 2 == 0 : (c / 3 + t / 7) % 2 == 0;
        return static_cast<uint8_t>(stripe ? 200 : 40);
    });
    const int32_t ss = row_stride(p.W), ts = row_stride(ow);
    const auto share_of_either = [&](const std::vector<uint8_t>& tile) {
        int32_t either = 0, all = 0;
        for (int32_t r = 0; r < p.H - p.Y; ++r) {
            for (int32_t c = 0; c < p.X - 1; ++c) {
                const int v = tile[static_cast<size_t>(r * ts + 3 * c)];
                const int own = src[static_cast<size_t>(r * ss + 3 * c)];
                const int far = src[static_cast<size_t>(r * ss + 3 * (c + ow))];
                if (own == far) continue;
                ++all;
                either += std::abs(v - own) <= 2 || std::abs(v - far) <= 2;
            }
        }
        return static_cast<double>(either) / all;
    };
    EXPECT_GT(share_of_either(tile_of(src, cut(p))), 0.85);
    EXPECT_LT(share_of_either(tile_of(src, p)), 0.1);
}

std::vector<uint8_t> rows_of(const CutBlend& blend, const TileParameters& p) {
    const int32_t ts = row_stride(p.W - p.X);
    std::vector<uint8_t> tile(static_cast<size_t>(ts) * static_cast<size_t>(p.H - p.Y));
    blend.rows(0, p.H - p.Y, tile.data(), ts);
    return tile;
}

// The maps of one material are cut along the paths found in the first: laid on the picture they
// came from they give its own tile, laid on its negative the negative of that tile.
TEST(CutBlend, PathsFoundInOnePictureCutAnotherAlike) {
    const TileParameters p = cut({200, 150, 40, 30});
    const auto src = texture(p.W, p.H, 3), other = texture(p.W, p.H, 4);
    auto negative = src;
    for (auto& v : negative)
        v = static_cast<uint8_t>(255 - v);
    const int32_t ss = row_stride(p.W);
    const CutBlend found(src.data(), ss, p);
    const CutPaths& paths = found.paths();
    ASSERT_EQ(paths.side.size(), static_cast<size_t>(p.H));
    ASSERT_EQ(paths.foot.size(), static_cast<size_t>(p.W - p.X));
    const auto tile = rows_of(found, p);
    EXPECT_EQ(rows_of(CutBlend(src.data(), ss, p, &paths), p), tile);

    const CutBlend laid(negative.data(), ss, p, &paths);
    EXPECT_EQ(laid.paths(), paths);
    const auto laid_tile = rows_of(laid, p);
    for (size_t at = 0; at < tile.size(); ++at)
        ASSERT_LE(std::abs(laid_tile[at] + tile[at] - 255), 1) << at;

    // Another picture's own paths differ, and so do its bytes along these.
    const CutBlend own(other.data(), ss, p);
    EXPECT_NE(own.paths(), paths);
    EXPECT_NE(rows_of(CutBlend(other.data(), ss, p, &paths), p), rows_of(own, p));
    // Paths of another size are refused, not read beyond.
    const CutPaths short_paths{paths.side, {}};
    EXPECT_THROW(CutBlend(src.data(), ss, p, &short_paths), std::invalid_argument);
}

// Detail alike on both sides of each band but for the light, which scales it: the details say
// nothing of where to cut, and the cut keeps to the middle of each band, where neither side's
// contrast is far from the faded light's, instead of showing the brighter side's stronger detail
// across most of the band.
TEST(CutBlend, KeepsToTheMiddleOfABandWhereOnlyTheLightDiffers) {
    constexpr int32_t kW = 400, kH = 300;
    const std::vector<int8_t> noise = fine_noise(kW * kH, 5);
    for (const double slope : {0.3, -0.3}) {
        for (const auto& [x, y] : {std::pair{80, 80}, {40, 120}}) {
            const int32_t ow = kW - x, oh = kH - y;
            const auto src = make_source(kW, kH, [&](int32_t t, int32_t c, int32_t k) {
                const double lit = 128 + slope * (c - kW / 2 + t - kH / 2) + 4 * k;
                return static_cast<uint8_t>(
                    lit * (1 + noise[static_cast<size_t>(t % oh * kW + c % ow)] / 30.0));
            });
            const CutBlend blend(src.data(), row_stride(kW), cut({kW, kH, x, y}));
            const auto off_middle = [](const std::vector<int32_t>& path, int32_t width) {
                double sum = 0;
                for (const int32_t at : path)
                    sum += at;
                return std::abs(sum / static_cast<double>(path.size()) - (width - 1) / 2.0) / width;
            };
            EXPECT_LE(off_middle(blend.paths().side, x), 0.1) << slope << " " << x << "x" << y;
            EXPECT_LE(off_middle(blend.paths().foot, y), 0.1) << slope << " " << x << "x" << y;
        }
    }
}

TEST(BandCut, FadesWithinTheBandAndNoneBelowFour) {
    EXPECT_FALSE(band_cut(3, 2));
    for (int32_t width : {4, 5, 6, 7, 40}) {
        const BandCut c = *band_cut(width, 2);
        ASSERT_LE(c.low, c.high) << width;
        for (int32_t at : {c.low, c.high}) {
            EXPECT_EQ(c.weight(at, 0), 0.0f) << width;
            EXPECT_EQ(c.weight(at, width - 1), 1.0f) << width;
            EXPECT_EQ(c.weight(at, at), 0.5f) << width;
        }
    }
}

TEST(CheapestPath, FollowsTheLeastErrorOneStepAtATimeAndKeepsItsPins) {
    const BandCut c{0, 4, 1};
    // Free at position 0 up to step 2 and at 4 from step 7; everything costs 1 between.
    std::vector<float> errors(10 * 5, 9.0f);
    for (int32_t s = 0; s < 10; ++s) {
        for (int32_t i = 0; i < 5; ++i) {
            if ((s < 3 && i == 0) || (s >= 7 && i == 4)) errors[static_cast<size_t>(s * 5 + i)] = 0;
            if (s >= 3 && s < 7) errors[static_cast<size_t>(s * 5 + i)] = 1;
        }
    }
    const auto path = cheapest_path(errors, 10, c, {});
    for (size_t s = 1; s < path.size(); ++s)
        EXPECT_LE(std::abs(path[s] - path[s - 1]), 1);
    EXPECT_EQ(path.front(), 0);
    EXPECT_EQ(path.back(), 4);
    const auto pinned = cheapest_path(errors, 10, c, 2);
    EXPECT_EQ(pinned.front(), 2);
    EXPECT_EQ(pinned.back(), 2);
}

// A line that crosses two positions a step, as a joint steeper than the band's diagonal does:
// the path keeps to it, paying for the position it passes at each step.
TEST(CheapestPath, FollowsALineThatCrossesTwoPositionsAStep) {
    const BandCut c{0, 11, 1};
    std::vector<float> errors(6 * 12, 9.0f);
    for (int32_t s = 0; s < 6; ++s) {
        errors[static_cast<size_t>(s * 12 + 2 * s)] = 0;
        if (s > 0) errors[static_cast<size_t>(s * 12 + 2 * s - 1)] = 1;
    }
    const auto path = cheapest_path(errors, 6, c, {});
    // The last step may as well stop at the position it would pass: that costs the same.
    for (int32_t s = 0; s < 5; ++s)
        EXPECT_EQ(path[static_cast<size_t>(s)], 2 * s) << s;
    EXPECT_GE(path[5], 9);
}

// Whole-number errors, so that every total is exact: the path found costs what the least costly
// path does, by a plain search over every position of every step, whatever the band's width
// (the moves are packed three to a byte) and across the strips the errors are asked for in.
TEST(CheapestPath, CostsTheLeastAnyPathCosts) {
    struct Shape {
        int32_t positions, steps;
        std::optional<int32_t> pinned;  // counted from the first position
    };
    std::mt19937 random(5);
    for (const Shape& shape :
         {Shape{1, 7, {}}, Shape{2, 9, {}}, Shape{3, 40, 1}, Shape{4, 40, {}}, Shape{5, 33, 4},
          Shape{30, 300, {}}, Shape{31, 300, 17}, Shape{5000, 600, {}}}) {
        const int32_t n = shape.positions, steps = shape.steps;
        const BandCut c{3, 3 + n - 1, 1};
        const std::optional<int32_t> pinned =
            shape.pinned ? std::optional(c.low + *shape.pinned) : std::nullopt;
        std::vector<float> errors(static_cast<size_t>(n) * static_cast<size_t>(steps));
        for (auto& e : errors)
            e = static_cast<float>(random() % 10);
        const auto error = [&](int32_t s, int32_t i) {
            return static_cast<int64_t>(errors[static_cast<size_t>(s) * n + i]);
        };
        // The least total to each position, a move of two paying for the position it passes.
        constexpr int64_t kNever = std::numeric_limits<int64_t>::max() / 4;
        std::vector<int64_t> total(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            total[static_cast<size_t>(i)] = !pinned || i == *pinned - c.low ? error(0, i) : kNever;
        for (int32_t s = 1; s < steps; ++s) {
            std::vector<int64_t> next(total.size(), kNever);
            for (int32_t i = 0; i < n; ++i) {
                for (int32_t from = std::max(i - 2, 0); from <= std::min(i + 2, n - 1); ++from) {
                    const int64_t passed = std::abs(i - from) == 2 ? error(s, (i + from) / 2) : 0;
                    next[static_cast<size_t>(i)] =
                        std::min(next[static_cast<size_t>(i)],
                                 total[static_cast<size_t>(from)] + passed + error(s, i));
                }
            }
            total = next;
        }
        const int64_t least = pinned ? total[static_cast<size_t>(*pinned - c.low)]
                                     : *std::min_element(total.begin(), total.end());

        const auto path = cheapest_path(errors, steps, c, pinned);
        ASSERT_EQ(path.size(), static_cast<size_t>(steps));
        int64_t cost = 0;
        for (int32_t s = 0; s < steps; ++s) {
            const int32_t at = path[static_cast<size_t>(s)] - c.low;
            ASSERT_TRUE(at >= 0 && at < n) << n << " step " << s;
            cost += error(s, at);
            if (s == 0) continue;
            const int32_t before = path[static_cast<size_t>(s) - 1] - c.low;
            ASSERT_LE(std::abs(at - before), 2) << n << " step " << s;
            if (std::abs(at - before) == 2) cost += error(s, (at + before) / 2);
        }
        EXPECT_EQ(cost, least) << n << " positions, " << steps << " steps";
        if (pinned) {
            EXPECT_EQ(path.front(), *pinned) << n;
            EXPECT_EQ(path.back(), *pinned) << n;
        }
    }
}

}  // namespace
}  // namespace tilomat
