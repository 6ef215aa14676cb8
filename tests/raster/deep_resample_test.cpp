#include <gtest/gtest.h>

#include <random>

#include "raster/deep_resample.h"
#include "raster/memory_surface.h"
#include "support/deep_pictures.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::deep_picture;
using testing::sample_at;

const Size kSizes[][2] = {
    {{17, 11}, {40, 29}},      // grows
    {{40, 29}, {17, 11}},      // shrinks
    {{40, 11}, {13, 30}},      // one of each
    {{9, 9}, {9, 9}},          // keeps
    {{1, 5}, {6, 1}},          // single rows and columns
    {{300, 200}, {251, 203}},  // in bands on several threads
};

// The 24-bit resample is the rule: three 8-bit channels resample to its very bytes.
TEST(ResampleDeep, EightBitColourGivesTheTwentyFourBitResampleExactly) {
    std::mt19937 random(5);
    for (const auto& [from, to] : kSizes) {
        const DeepPicture source = deep_picture({3, 8}, from, [&](int32_t, int32_t, int32_t) {
            return static_cast<uint32_t>(random() % 256);
        });
        MemorySurface surface(PixelFormat::Rgb24, from.width, from.height);
        int32_t step = 0;
        uint8_t* top = surface.lock_pixels(nullptr, step);
        for (int32_t y = 0; y < from.height; ++y) {
            for (int32_t x = 0; x < from.width; ++x) {
                for (int32_t c = 0; c < 3; ++c) {
                    top[y * step + 3 * x + 2 - c] =
                        static_cast<uint8_t>(sample_at(source, x, y, c));
                }
            }
        }
        surface.unlock_pixels({0, 0, -1, -1});
        MemorySurface scaled(PixelFormat::Rgb24, to.width, to.height);
        scaled.stretch(0, 0, to.width, to.height, surface, 0, 0, -1, -1, true);
        const std::vector<uint32_t> expected = testing::pixels_of(scaled);
        const DeepPicture made = resample_deep(source, to);
        ASSERT_EQ(made.size(), to);
        for (int32_t y = 0; y < to.height; ++y) {
            for (int32_t x = 0; x < to.width; ++x) {
                const uint32_t rgb = sample_at(made, x, y, 0) << 16 |
                                     sample_at(made, x, y, 1) << 8 | sample_at(made, x, y, 2);
                ASSERT_EQ(rgb, expected[static_cast<size_t>(y * to.width + x)])
                    << from.width << "x" << from.height << " to " << to.width << "x" << to.height
                    << " at " << x << "," << y;
            }
        }
    }
}

// Every colour channel is resampled alike and alone, 16-bit samples whole (no overflow at 65535).
TEST(ResampleDeep, SixteenBitChannelsResampleEachAsAGreyPictureOfItsOwn) {
    std::mt19937 random(9);
    for (const auto& [from, to] : kSizes) {
        const DeepPicture rgba = deep_picture({3, 16}, from, [&](int32_t, int32_t, int32_t c) {
            return c == 1 ? 65535u : static_cast<uint32_t>(random() % 65536);
        });
        const DeepPicture made = resample_deep(rgba, to);
        for (int32_t c = 0; c < 3; ++c) {
            const DeepPicture grey = deep_picture(
                {1, 16}, from,
                [&](int32_t x, int32_t y, int32_t) { return sample_at(rgba, x, y, c); });
            const DeepPicture alone = resample_deep(grey, to);
            for (int32_t y = 0; y < to.height; ++y) {
                for (int32_t x = 0; x < to.width; ++x) {
                    ASSERT_EQ(sample_at(made, x, y, c), sample_at(alone, x, y, 0));
                    // Weights sum to a whole pixel, cut down at most once per axis.
                    if (c == 1) {
                        ASSERT_GE(sample_at(made, x, y, c), 65533u);
                    }
                }
            }
        }
    }
}

// Colour under transparent pixels does not show: a picture whose right half is transparent red
// and left half opaque blue resamples to blue wherever anything shows, its edge fading in alpha
// alone. Where every pixel is transparent the colour is resampled as it is.
TEST(ResampleDeep, ColourUnderTransparentPixelsDoesNotShow) {
    for (const DeepFormat f : {DeepFormat{4, 8}, DeepFormat{4, 16}, DeepFormat{2, 16}}) {
        const uint32_t most = f.bits == 16 ? 65535 : 255;
        for (const auto& [from, to] : kSizes) {
            const int32_t half = from.width / 2;
            const DeepPicture source = deep_picture(f, from, [&](int32_t x, int32_t, int32_t c) {
                const bool hidden = x >= half;
                if (c == f.channels - 1) return hidden ? 0u : most;
                if (f.grey()) return hidden ? most : 0u;
                return hidden ? (c == 0 ? most : 0u) : (c == 2 ? most : 0u);
            });
            const DeepPicture made = resample_deep(source, to);
            for (int32_t y = 0; y < to.height; ++y) {
                for (int32_t x = 0; x < to.width; ++x) {
                    if (sample_at(made, x, y, f.channels - 1) == 0) {
                        if (x == to.width - 1 && from.width > 1) {
                            ASSERT_GT(sample_at(made, x, y, 0), most / 2);  // as it is: red
                        }
                        continue;
                    }
                    for (int32_t c = 0; c < f.channels - 1; ++c) {
                        const uint32_t blue = f.grey() || c == 2 ? (f.grey() ? 0 : most) : 0;
                        ASSERT_EQ(sample_at(made, x, y, c), blue)
                            << f.channels << "x" << f.bits << " " << from.width << " to "
                            << to.width << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tilomat
