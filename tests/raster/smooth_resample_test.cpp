/*
 * Checks raw_stretch_smooth against a slow reference that must give the same pixels.
 * ReferenceResample weights source rows into one row of channel sums and hands out each finished
 * row, and stored() packs the sums as the pixel format holds them. Random pictures go through both
 * paths in ordinary sizes, then in extreme shapes on one thread and on all, then from several
 * threads at once. The last tests use small rows, an unchanged axis and plain white, where the
 * result can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "raster/row_bands.h"
#include "test_surface.h"

namespace tilomat {
namespace {

using enum PixelFormat;
using testing::TestSurface;

// ---------------------------------------------------------------------------------------------
// The resample as a plain per-pixel walk with accumulators, row after row, written for clarity.
// The implementation plans both axes once and resamples each source row once; the two must
// agree to the byte.

constexpr uint32_t kOne = 1u << 30;

// Step along one axis in units of 2^-30, rounded down. When shrinking, it is the part of a
// destination pixel that one source pixel fills: 3 into 2 gives 2/3, or 715827882. When enlarging,
// it is the distance in source pixels between two destination pixels, with the ends of both sides
// lined up: 2 into 3 gives 1/2. Equal sizes above 1 give exactly 2^30. Both sizes must be at least
// 1.
uint32_t step_of(int32_t dn, int32_t sn) {
    if (dn < sn) return static_cast<uint32_t>((int64_t{dn} << 30) / sn);
    // Only 1 to 1 gets here; the division below would be by zero.
    if (dn == 1) return 0;
    return static_cast<uint32_t>((int64_t{sn - 1} << 30) / (dn - 1));
}

// acc_ holds one destination row, each channel as an 8-bit value times 2^22. The weights that
// add_row gets for one row add up to at most 2^22, so a sum stays within 255 * 2^22 and fits in 32
// bits. The source surface is held by reference and must outlive the object.
class ReferenceResample {
  public:
    ReferenceResample(TestSurface& src, Rect s, Size d)
        : src_(src), s_(s), d_(d), xstep_(step_of(d.width, s.width)), acc_(3 * d.width) {}

    // Destination rows, top first, each as 3 accumulated channels per pixel.
    std::vector<std::vector<uint32_t>> run() {
        std::vector<std::vector<uint32_t>> rows;
        const uint32_t ystep = step_of(d_.height, s_.height);
        if (d_.height >= s_.height) {
            uint32_t y = 0;
            int32_t r = 0;
            for (int32_t j = 0; j < d_.height; ++j) {
                const uint32_t f = y >> 8;
                // With a zero fraction row r is read alone. At the last destination row r can be
                // the last source row, and r + 1 would lie outside the rectangle.
                if (f != 0) {
                    add_row(r, (1u << 22) - f);
                    add_row(r + 1, f);
                } else {
                    add_row(r, 1u << 22);
                }
                y += ystep;
                if (y >= kOne) y -= kOne, ++r;
                rows.push_back(take());
            }
        } else {
            // capacity is the weight the destination row still needs, share what is left of source
            // row r; each turn spends the smaller one. For 3 into 2 the first row takes 715827882
            // of row 0 and 357913942 of row 1, the second the other 357913940 of row 1 and then
            // row 2.
            uint32_t capacity = kOne, share = ystep;
            int32_t r = 0;
            while (true) {
                const uint32_t w = std::min(capacity, share);
                add_row(r, w >> 8);
                capacity -= w;
                share -= w;
                if (capacity == 0) {
                    rows.push_back(take());
                    if (static_cast<int32_t>(rows.size()) == d_.height) break;
                    capacity = kOne;
                }
                if (share == 0) {
                    // Because the step is rounded down, some capacity can be left after the last
                    // source row, so r stays there to fill it. For 3 into 2 that rest is 2, which
                    // the shift by 8 turns into weight 0.
                    if (r < s_.height - 1) ++r;
                    share = ystep;
                }
            }
        }
        return rows;
    }

  private:
    // Channel c, 0 being the lowest byte, at x, y counted from the corner of the source rectangle.
    // 16-bit pixels are widened first, so the weighting works on 8-bit channels in every format.
    uint8_t channel(int32_t x, int32_t y, int c) {
        uint32_t v = src_.pixel(s_.x + x, s_.y + y);
        if (src_.get_format() != Rgb24) {
            uint8_t word[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
            uint8_t wide[3];
            convert_rows(Rgb24, wide, 0, src_.get_format(), word, 0, 1, 1);
            v = wide[0] | (wide[1] << 8) | (wide[2] << 16);
        }
        return static_cast<uint8_t>(v >> (8 * c));
    }

    // Resamples source row r to the destination width and adds it to acc_ with weight a. The
    // horizontal result is cut back to 8 bits before a is applied; cutting at another point would
    // change low bits and break the exact match.
    void add_row(int32_t r, uint32_t a) {
        if (d_.width >= s_.width) {
            uint32_t c = 0;
            int32_t s = 0;
            for (int32_t j = 0; j < d_.width; ++j) {
                // When e is zero pixel s + 1 is not read, since it can lie past the right edge.
                const uint32_t e = c >> 8;
                for (int ch = 0; ch < 3; ++ch) {
                    const uint32_t p = channel(s, r, ch);
                    acc_[3 * j + ch] +=
                        e == 0 ? a * p
                               : a * ((p * ((1u << 22) - e) + channel(s + 1, r, ch) * e) >> 22);
                }
                c += xstep_;
                if (c >= kOne) c -= kOne, ++s;
            }
            return;
        }
        int32_t s = 0;
        // d is what is left of source pixel s, capacity what destination pixel j still needs. For
        // 0x00, 0x90, 0xF0 into two pixels, the first takes all of pixel 0 and 357913942 units of
        // pixel 1, so 144 * 1398101 >> 22 gives 47, just under the exact 48.
        uint32_t d = xstep_;
        for (int32_t j = 0; j < d_.width; ++j) {
            uint32_t capacity = kOne;
            uint32_t partial[3] = {0, 0, 0};
            while (d < capacity) {
                for (int ch = 0; ch < 3; ++ch)
                    partial[ch] += channel(s, r, ch) * (d >> 8);
                capacity -= d;
                s = std::min(s + 1, s_.width - 1);
                d = xstep_;
            }
            for (int ch = 0; ch < 3; ++ch) {
                acc_[3 * j + ch] += a * ((partial[ch] + channel(s, r, ch) * (capacity >> 8)) >> 22);
            }
            // A source pixel used up exactly gives way to the next; otherwise its remainder goes
            // to destination pixel j + 1.
            if (d == capacity) {
                s = std::min(s + 1, s_.width - 1);
                d = xstep_;
            } else {
                d -= capacity;
            }
        }
    }

    std::vector<uint32_t> take() {
        std::vector<uint32_t> row = acc_;
        std::fill(acc_.begin(), acc_.end(), 0);
        return row;
    }

    TestSurface& src_;
    Rect s_;
    Size d_;
    uint32_t xstep_;
    std::vector<uint32_t> acc_;
};

// The channel value sits in bits 22 to 29 of its sum. The 16-bit formats keep the top 5 bits, or 6
// for green in Rgb565, and drop the rest without rounding: green 255 << 22 becomes 0x7F8 after the
// shift and 0x7E0 after the mask.
uint32_t stored(PixelFormat format, const uint32_t* acc) {
    const uint32_t b = acc[0], g = acc[1], r = acc[2];
    switch (format) {
        case Rgb24:
            return (b >> 22) | ((g >> 22) << 8) | ((r >> 22) << 16);
        case Rgb565:
            return ((g >> 19) & 0x7E0) + ((r >> 14) & 0xF800) + (b >> 25);
        case Rgb555:
            return ((g >> 20) & 0x3E0) + ((r >> 15) & 0x7C00) + (b >> 25);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------

void fill_random(TestSurface& s, uint32_t seed) {
    std::mt19937 random(seed);
    const Size size = s.get_size();
    const uint32_t mask = s.get_format() == Rgb24    ? 0xFFFFFF
                          : s.get_format() == Rgb565 ? 0xFFFF
                                                     : 0x7FFF;
    for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x)
            s.set_pixel(x, y, static_cast<uint32_t>(random()) & mask);
    }
}

TEST(SmoothResample, MatchesThePerPixelWalk) {
    struct Case {
        int32_t sw, sh, dw, dh;
    };
    const Case cases[] = {
        {2, 1, 1, 1},
        {1, 1, 5, 4},
        {2, 1, 3, 1},
        {3, 3, 2, 2},
        {7, 5, 3, 9},
        {100, 37, 33, 80},
        {64, 64, 64, 17},
        {13, 1, 200, 3},
        {1000, 3, 7, 2},
        {5, 200, 5, 1},
        {9, 9, 10, 10},
        {257, 129, 256, 130},
        // Large enough to be shared out among threads, band by band.
        {300, 300, 400, 200},
        {500, 400, 250, 300},
    };
    for (PixelFormat format : {Rgb24, Rgb565, Rgb555}) {
        for (const Case& c : cases) {
            // Both rectangles sit inside larger surfaces, away from the origin.
            const Rect s{3, 2, c.sw, c.sh};
            const Rect d{1, 4, c.dw, c.dh};
            TestSurface src(format, c.sw + 5, c.sh + 4);
            fill_random(src, static_cast<uint32_t>(c.sw * 31 + c.dh));
            TestSurface dst(format, c.dw + 2, c.dh + 6);
            dst.raw_stretch_smooth(d.x, d.y, d.width, d.height, src, s.x, s.y, s.width, s.height);

            const auto expected = ReferenceResample(src, s, {c.dw, c.dh}).run();
            ASSERT_EQ(expected.size(), static_cast<size_t>(c.dh));
            for (int32_t y = 0; y < c.dh; ++y) {
                for (int32_t x = 0; x < c.dw; ++x) {
                    ASSERT_EQ(dst.pixel(d.x + x, d.y + y),
                              stored(format,
                                     &expected[static_cast<size_t>(y)][3 * static_cast<size_t>(x)]))
                        << static_cast<int>(format) << ": " << c.sw << "x" << c.sh << " -> " << c.dw
                        << "x" << c.dh << " at " << x << "," << y;
                }
            }
            // The rectangle starts at 1,4, so this pixel must keep the zero of a new surface.
            EXPECT_EQ(dst.pixel(0, 0), 0u);
            EXPECT_TRUE(dst.guard_intact());
            EXPECT_EQ(src.locks() + dst.locks(), 0);
        }
    }
}

// The pixels of rectangle r, row after row.
std::vector<uint32_t> pixels_of(const TestSurface& s, Rect r) {
    std::vector<uint32_t> pixels;
    for (int32_t y = r.y; y < r.y + r.height; ++y) {
        for (int32_t x = r.x; x < r.x + r.width; ++x)
            pixels.push_back(s.pixel(x, y));
    }
    return pixels;
}

// The per-pixel walk's destination, row after row, as the format stores it.
std::vector<uint32_t> walk_pixels(TestSurface& src, Rect s, Size d) {
    std::vector<uint32_t> pixels;
    for (const auto& row : ReferenceResample(src, s, d).run()) {
        for (size_t x = 0; x < static_cast<size_t>(d.width); ++x)
            pixels.push_back(stored(src.get_format(), &row[3 * x]));
    }
    return pixels;
}

// Where two pictures first differ, or "none".
std::string first_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    // std::mismatch with three iterators reads b for the whole length of a, so unequal sizes must
    // be turned away first.
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size());
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    return at.first == a.end() ? "none" : "pixel " + std::to_string(at.first - a.begin());
}

// Caps the band threads for one scope.
struct BandThreadLimit {
    explicit BandThreadLimit(int32_t most) { limit_band_threads(most); }
    // Sets 0, not an earlier limit, so a nested limit would end the outer one as well.
    ~BandThreadLimit() { limit_band_threads(0); }
};

// A few rows very wide, or a few columns very tall: shared out by strips of columns where rows
// are too few, and the bytes the same on one thread as on all of them.
TEST(SmoothResample, ExtremeShapesGiveTheWalksBytesOnOneThreadAndOnAll) {
    struct Case {
        int32_t sw, sh, dw, dh;
    };
    const Case cases[] = {
        {30000, 3, 9000, 1}, {3000, 2, 40000, 2}, {40, 30, 3000, 2},
        {3, 30000, 1, 9000}, {2, 40, 2, 40000},   {30, 40, 1, 3000},
    };
    for (PixelFormat format : {Rgb24, Rgb565, Rgb555}) {
        for (const Case& c : cases) {
            const Rect s{2, 1, c.sw, c.sh};
            const Rect d{1, 1, c.dw, c.dh};
            TestSurface src(format, c.sw + 3, c.sh + 2);
            fill_random(src, static_cast<uint32_t>(c.sw + c.dw));
            const auto expected = walk_pixels(src, s, {c.dw, c.dh});
            for (int32_t threads : {1, 0}) {
                const BandThreadLimit limit(threads);
                TestSurface dst(format, c.dw + 2, c.dh + 2);
                dst.raw_stretch_smooth(d.x, d.y, d.width, d.height, src, s.x, s.y, s.width,
                                       s.height);
                EXPECT_EQ(first_difference(pixels_of(dst, d), expected), "none")
                    << static_cast<int>(format) << ": " << c.sw << "x" << c.sh << " -> " << c.dw
                    << "x" << c.dh << " on " << threads << " threads (0: all)";
                EXPECT_EQ(dst.pixel(0, 0), 0u);
                // The pixel just right of the last row, which a strip one column too wide would
                // overwrite.
                EXPECT_EQ(dst.pixel(d.x + d.width, d.y + d.height - 1), 0u);
                EXPECT_TRUE(dst.guard_intact());
            }
        }
    }
}

TEST(SmoothResample, SeveralCallersAtOnceEachGetTheirOwnPicture) {
    TestSurface src(Rgb565, 3000, 2);
    fill_random(src, 5);
    const Rect s{0, 0, 3000, 2};
    const Rect d{0, 0, 40000, 2};
    const auto expected = walk_pixels(src, s, {d.width, d.height});
    std::vector<std::string> differences(4);
    std::vector<std::thread> callers;
    for (size_t i = 0; i < differences.size(); ++i) {
        // The threads share src and expected, but each writes only its own entry of differences.
        // The vector keeps its size until the joins, so the entries need no mutex.
        callers.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round) {
                TestSurface dst(Rgb565, d.width, d.height);
                dst.raw_stretch_smooth(0, 0, d.width, d.height, src, 0, 0, s.width, s.height);
                const std::string difference = first_difference(pixels_of(dst, d), expected);
                if (difference != "none") differences[i] = difference;
            }
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(differences, std::vector<std::string>(4));
}

// Takes at least one pixel. Height 1 on both sides leaves nothing to blend between rows, so only
// the horizontal axis is tested.
std::vector<uint32_t> resample_row(std::vector<uint32_t> pixels, int32_t dw) {
    TestSurface src(Rgb24, static_cast<int32_t>(pixels.size()), 1);
    for (size_t i = 0; i < pixels.size(); ++i)
        src.set_pixel(static_cast<int32_t>(i), 0, pixels[i]);
    TestSurface dst(Rgb24, dw, 1);
    dst.raw_stretch_smooth(0, 0, dw, 1, src, 0, 0, static_cast<int32_t>(pixels.size()), 1);
    std::vector<uint32_t> out;
    for (int32_t x = 0; x < dw; ++x)
        out.push_back(dst.pixel(x, 0));
    return out;
}

TEST(SmoothResample, SmallCases) {
    // Two pixels into one: the average, rounded down.
    EXPECT_EQ(resample_row({0x000000, 0x030405}, 1), (std::vector<uint32_t>{0x010202}));
    // Two into three: the ends and the midpoint.
    EXPECT_EQ(resample_row({0x000000, 0xFFFFFF}, 3),
              (std::vector<uint32_t>{0x000000, 0x7F7F7F, 0xFFFFFF}));
    // Three into two: (2 p0 + p1) / 3 and (p1 + 2 p2) / 3, at most one below the exact value.
    const auto shrunk = resample_row({0x000000, 0x000090, 0x0000F0}, 2);
    // The exact values are (0 + 144) / 3 = 48 and (144 + 2 * 240) / 3 = 208; rounded-down weights
    // give 47 and 207.
    EXPECT_GE(shrunk[0], 0x2Fu);
    EXPECT_LE(shrunk[0], 0x30u);
    EXPECT_GE(shrunk[1], 0xCFu);
    EXPECT_LE(shrunk[1], 0xD0u);
    // One pixel fills everything.
    EXPECT_EQ(resample_row({0x123456}, 4), (std::vector<uint32_t>(4, 0x123456)));
}

TEST(SmoothResample, UnchangedAxisCopiesOneToOne) {
    TestSurface src(Rgb24, 6, 4);
    src.fill_with_coordinates();
    TestSurface tall(Rgb24, 6, 9);
    tall.raw_stretch_smooth(0, 0, 6, 9, src, 0, 0, 6, 4);
    TestSurface narrow(Rgb24, 3, 4);
    narrow.raw_stretch_smooth(0, 0, 3, 4, src, 0, 0, 6, 4);
    for (int32_t x = 0; x < 6; ++x) {
        // Going from 4 rows to 9 the step is 3/8, so destination rows 0 and 8 fall exactly on
        // source rows 0 and 3 and must be plain copies.
        EXPECT_EQ(tall.pixel(x, 0), src.pixel(x, 0));
        EXPECT_EQ(tall.pixel(x, 8), src.pixel(x, 3));
    }
    for (int32_t y = 0; y < 4; ++y) {
        const uint32_t a = src.pixel(0, y), b = src.pixel(1, y);
        uint32_t average = 0;
        // Channels are averaged one at a time, since the sum of two bytes can need 9 bits and
        // would spill into the next channel.
        for (int c = 0; c < 24; c += 8) {
            average |= ((((a >> c) & 0xFF) + ((b >> c) & 0xFF)) / 2) << c;
        }
        EXPECT_EQ(narrow.pixel(0, y), average);
    }
}

// For 3 into 2 the walk's weights are 2796202 + 1398101 = 4194303, one short of 2^22, so a nonzero
// channel value c leaves the horizontal step as c - 1. The low bits dropped in packing must absorb
// such losses, or white would darken.
TEST(SmoothResample, FullIntensityStaysFullIn16Bits) {
    for (auto [format, white] : {std::pair{Rgb565, 0xFFFFu}, std::pair{Rgb555, 0x7FFFu}}) {
        TestSurface src(format, 3, 3);
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 3; ++x)
                src.set_pixel(x, y, white);
        }
        for (Size size : {Size{2, 2}, Size{7, 5}, Size{2, 6}}) {
            TestSurface dst(format, size.width, size.height);
            dst.raw_stretch_smooth(0, 0, size.width, size.height, src, 0, 0, 3, 3);
            for (int32_t y = 0; y < size.height; ++y) {
                for (int32_t x = 0; x < size.width; ++x)
                    EXPECT_EQ(dst.pixel(x, y), white);
            }
        }
    }
}

}  // namespace
}  // namespace tilomat
