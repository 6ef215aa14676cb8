#include "tile/even_light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "raster/memory_surface.h"
#include "raster/row_bands.h"
#include "support/deep_pictures.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using enum PixelFormat;

// Light over the picture, u and v running 0 to 1 across and down its stored rows.
using Light = std::function<double(double u, double v)>;

double even(double, double) {
    return 1.0;
}

// A falling light: 1 in one corner, `low` in the opposite one.
Light corner_light(double low) {
    return [low](double u, double v) { return 1.0 - (1.0 - low) * (u + v) / 2; };
}

// Fine detail in colour (a hashed pattern about a mid grey, blue the strongest byte) under a
// light.
void paint(MemorySurface& s, int32_t w, int32_t h, const Light& light) {
    s.reshape(Rgb24, w, h);
    uint8_t* p = s.lock();
    const int32_t row = stride(Rgb24, w);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t hash =
                (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 2246822519u);
            const double detail = 150 + static_cast<double>(hash >> 27) * 2;  // 150..212
            const double l = light((x + 0.5) / w, (y + 0.5) / h);
            uint8_t* px = p + y * row + 3 * x;
            px[0] = static_cast<uint8_t>(std::lround(detail * l));
            px[1] = static_cast<uint8_t>(std::lround(detail * 0.75 * l));
            px[2] = static_cast<uint8_t>(std::lround(detail * 0.5 * l));
        }
    }
    s.unlock();
}

double luminance(const uint8_t* px) {
    return (29.0 * px[0] + 150.0 * px[1] + 77.0 * px[2]) / 256;
}

// The mean luminance of the pixels in [x0, x1) x [y0, y1).
double mean_luminance(MemorySurface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const uint8_t* p = s.lock();
    const int32_t row = stride(Rgb24, s.get_size().width);
    double sum = 0;
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x)
            sum += luminance(p + y * row + 3 * x);
    }
    s.unlock();
    return sum / ((x1 - x0) * (y1 - y0));
}

double whole_mean(MemorySurface& s) {
    const Size size = s.get_size();
    return mean_luminance(s, 0, 0, size.width, size.height);
}

std::vector<uint8_t> bytes_of(MemorySurface& s) {
    const uint8_t* p = s.lock();
    std::vector<uint8_t> bytes(p, p + s.size());
    s.unlock();
    return bytes;
}

// The source evened into out, made its size.
void even_into(MemorySurface& out, MemorySurface& source, int32_t radius) {
    const Size size = source.get_size();
    out.reshape(Rgb24, size.width, size.height);
    even_light(out, source, radius);
}

TEST(EvenLight, FlattensALitGradientAndKeepsTheMeanBrightness) {
    MemorySurface lit;
    paint(lit, 240, 160, corner_light(0.35));
    const double before = whole_mean(lit);
    const auto quadrants = [](MemorySurface& s) {
        std::vector<double> means;
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < 2; ++x)
                means.push_back(mean_luminance(s, x * 120, y * 80, x * 120 + 120, y * 80 + 80));
        }
        const auto [low, high] = std::minmax_element(means.begin(), means.end());
        return *high / *low;
    };
    ASSERT_GT(quadrants(lit), 1.5);

    MemorySurface out(Rgb24, 240, 160);
    even_light(out, lit, 0);
    EXPECT_LT(quadrants(out), 1.02);
    EXPECT_NEAR(whole_mean(out), before, before * 0.005);
}

TEST(EvenLight, EveryChannelOfAPixelTakesTheSameGain) {
    MemorySurface lit;
    paint(lit, 120, 90, corner_light(0.3));
    MemorySurface out;
    even_into(out, lit, 0);
    const uint8_t* in = lit.lock();
    const uint8_t* made = out.lock();
    int32_t changed = 0;
    for (int32_t i = 0; i + 2 < lit.size(); i += 3) {
        if (i % stride(Rgb24, 120) >= 3 * 120) continue;  // row padding
        // Blue is the strongest byte, so its ratio fixes the gain to within half a level of
        // blue; every other byte, rounded with the same gain, lies within one level of it.
        for (int32_t c = 1; c < 3; ++c) {
            EXPECT_LE(std::abs(made[i + c] * in[i] - made[i] * in[i + c]), in[i]) << i;
        }
        changed += made[i] != in[i];
    }
    EXPECT_GT(changed, 90 * 120 / 2);
}

TEST(EvenLight, AnEvenlyLitPictureStaysNearlyAsItIs) {
    MemorySurface flat;
    paint(flat, 200, 150, even);
    MemorySurface out;
    even_into(out, flat, 0);
    const std::vector<uint8_t> a = bytes_of(flat), b = bytes_of(out);
    int32_t far = 0;
    for (size_t i = 0; i < a.size(); ++i)
        far += std::abs(a[i] - b[i]) > 2;
    EXPECT_EQ(far, 0);
}

// A bright strip along the right edge: mirrored, the light it casts reaches in from the right
// only; wrapped, it would also darken the left edge as if it lay beside it.
TEST(EvenLight, ThePictureIsMirroredAtItsEdgesNotWrapped) {
    const int32_t w = 400, h = 60;
    MemorySurface strip;
    paint(strip, w, h, [](double u, double) { return u > 0.97 ? 1.0 : 0.6; });
    MemorySurface out;
    even_into(out, strip, 12);
    const double left_edge = mean_luminance(out, 0, 0, 6, h);
    const double inside = mean_luminance(out, 100, 0, 106, h);
    EXPECT_NEAR(left_edge, inside, inside * 0.03);  // wrapped, it is 10 % darker
    // The strip itself is evened down towards the rest.
    EXPECT_LT(mean_luminance(out, w - 6, 0, w, h), 1.15 * inside);
}

TEST(EvenLight, TheSameBytesForAnyNumberOfBands) {
    MemorySurface lit;
    paint(lit, 600, 420, corner_light(0.4));
    std::vector<std::vector<uint8_t>> results;
    for (int32_t threads : {1, 3, 0}) {
        limit_band_threads(threads);
        MemorySurface out;
        even_into(out, lit, 0);
        results.push_back(bytes_of(out));
    }
    limit_band_threads(0);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

TEST(EvenLight, SmallPicturesAndLargeRadii) {
    const Size sizes[] = {{1, 1}, {1, 7}, {5, 1}, {3, 2}, {40, 30}};
    for (const Size size : sizes) {
        for (int32_t radius : {0, 1, 3, 1000}) {
            MemorySurface lit;
            paint(lit, size.width, size.height, corner_light(0.5));
            MemorySurface out;
            even_into(out, lit, radius);
            const double before = whole_mean(lit);
            EXPECT_NEAR(whole_mean(out), before, 1.0) << size.width << "x" << size.height;
        }
    }
    MemorySurface one;
    paint(one, 1, 1, even);
    MemorySurface out;
    even_into(out, one, 0);
    EXPECT_EQ(bytes_of(out), bytes_of(one));
}

// A grid of a cell per pixel would take far more memory than the picture; the cells widen instead.
TEST(EvenLight, ARadiusOfAPixelOnALargePicture) {
    MemorySurface lit;
    paint(lit, 1300, 1000, corner_light(0.5));
    MemorySurface out;
    even_into(out, lit, 1);
    EXPECT_NEAR(whole_mean(out), whole_mean(lit), 1.0);
}

TEST(EvenLight, TheDefaultRadiusIsAnEighthOfTheShorterSide) {
    EXPECT_EQ(default_light_radius(700, 350), 43);
    EXPECT_EQ(default_light_radius(210, 4000), 26);
    EXPECT_EQ(default_light_radius(3, 3), 1);
}

TEST(EvenLight, PicturesThatAreNot24BitAreRefused) {
    MemorySurface words(Rgb565, 8, 8), out(Rgb24, 8, 8);
    const auto refused = testing::error("COPY: неподдерживаемый тип изображения", "SURF");
    EXPECT_EQ(testing::thrown_by([&] { even_light(out, words, 0); }), refused);
    EXPECT_EQ(testing::thrown_by([&] { even_light(words, out, 0); }), refused);
}

// The 24-bit picture's colour at its own depth: three channels of 8 bits, or of 16 (each 257
// times the byte) with an alpha channel of a pattern of its own.
DeepPicture deep_of(MemorySurface& s, DeepFormat format) {
    const Size size = s.get_size();
    const uint8_t* p = s.lock();
    const int32_t row = stride(Rgb24, size.width);
    // Stored rows are bottom-up; the deep picture's rows top-down.
    DeepPicture deep = testing::deep_picture(format, size, [&](int32_t x, int32_t y, int32_t c) {
        if (c == 3) return static_cast<uint32_t>(x * 977 + y * 131) % 65536;
        const uint32_t byte = p[(size.height - 1 - y) * row + 3 * x + 2 - c];
        return format.bits == 16 ? 257 * byte : byte;
    });
    s.unlock();
    return deep;
}

// One evening serves both: 8-bit colour kept at its depth is evened to the 24-bit bytes, 16-bit
// colour to the same within a unit of 8 bits, and alpha is left as it was.
TEST(EvenLight, APictureKeptAtItsOwnDepthIsEvenedAlikeAndItsAlphaLeft) {
    MemorySurface lit, evened;
    paint(lit, 150, 100, corner_light(0.3));
    even_into(evened, lit, 20);
    const DeepPicture expected = deep_of(evened, {3, 8});
    const DeepPicture eight = even_light(deep_of(lit, {3, 8}), 20);
    for (int32_t y = 0; y < 100; ++y)
        ASSERT_EQ(std::memcmp(eight.row(y), expected.row(y), expected.row_bytes()), 0) << y;
    const DeepPicture source = deep_of(lit, {4, 16});
    const DeepPicture sixteen = even_light(source, 20);
    for (int32_t y = 0; y < 100; ++y) {
        for (int32_t x = 0; x < 150; ++x) {
            ASSERT_EQ(testing::sample_at(sixteen, x, y, 3), testing::sample_at(source, x, y, 3));
            for (int32_t c = 0; c < 3; ++c) {
                const auto made = static_cast<int32_t>(testing::sample_at(sixteen, x, y, c));
                const auto byte = static_cast<int32_t>(testing::sample_at(expected, x, y, c));
                ASSERT_LE(std::abs(made - 257 * byte), 257) << x << "," << y << " " << c;
            }
        }
    }
}

}  // namespace
}  // namespace tilomat
