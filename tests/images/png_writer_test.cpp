#include "images/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "images/still_image.h"
#include "raster/memory_surface.h"
#include "raster/row_bands.h"
#include "streams/global_memory.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::bytes_of;
using testing::pixels_of;

// A picture with detail everywhere, so that no part compresses to almost nothing, and with the
// seed in every pixel, so that pictures of different seeds differ.
std::unique_ptr<MemorySurface> noisy_picture(int32_t width, int32_t height, uint32_t seed) {
    auto picture = std::make_unique<MemorySurface>(PixelFormat::Rgb24, width, height);
    int32_t row_step = 0;
    uint8_t* top = picture->lock_pixels(nullptr, row_step);
    uint32_t state = seed * 2654435761u + 1;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = top + static_cast<ptrdiff_t>(y) * row_step;
        for (int32_t i = 0; i < 3 * width; ++i) {
            state = state * 1664525u + 1013904223u;
            row[i] = static_cast<uint8_t>((i + y) / 7 + (state >> 29) + seed);
        }
    }
    picture->unlock_pixels({0, 0, width, height});
    return picture;
}

std::string png_of(MemorySurface& picture) {
    GlobalMemory file;
    file.alloc(0);
    write_png(file, picture);
    const std::vector<uint8_t> bytes = bytes_of(file);
    return {bytes.begin(), bytes.end()};
}

std::vector<uint32_t> decoded_pixels(const std::string& png) {
    GlobalMemory file;
    testing::fill_memory(file, png);
    StillImage image(file);
    return pixels_of(image);
}

// The types of the file's chunks, in order.
std::vector<std::string> chunk_types(const std::string& png) {
    std::vector<std::string> types;
    for (size_t at = 8; at + 8 <= png.size();) {
        const auto byte = [&](size_t i) { return static_cast<uint32_t>(uint8_t(png[at + i])); };
        const uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        types.push_back(png.substr(at + 4, 4));
        at += 12 + length;
    }
    return types;
}

// Sizes of one part and of several, with parts of one row (a row of more than a part's bytes)
// and of thousands.
TEST(PngWriter, ReadsBackToTheSamePixels) {
    const struct {
        int32_t width, height;
        size_t parts;
    } cases[] = {{1, 1, 1}, {7, 5, 1}, {2, 700000, 2}, {1500000, 2, 2}, {1200, 2500, 3}};
    for (const auto& c : cases) {
        const auto picture = noisy_picture(c.width, c.height, 7);
        const std::string png = png_of(*picture);
        std::vector<std::string> expected = {"IHDR"};
        expected.resize(1 + c.parts, "IDAT");
        expected.push_back("IEND");
        EXPECT_EQ(chunk_types(png), expected) << c.width << " x " << c.height;
        EXPECT_EQ(decoded_pixels(png), pixels_of(*picture)) << c.width << " x " << c.height;
    }
}

TEST(PngWriter, TheFileDoesNotDependOnTheNumberOfThreads) {
    const auto picture = noisy_picture(1200, 2500, 3);
    limit_band_threads(1);
    const std::string alone = png_of(*picture);
    limit_band_threads(0);
    EXPECT_EQ(png_of(*picture), alone);
}

// Threads that write files at once share the band threads, and each keeps its own compressor.
TEST(PngWriter, ThreadsWritingAtOnceEachGetTheirOwnPicture) {
    std::vector<std::string> failures(6);
    std::vector<std::thread> writers;
    for (uint32_t t = 0; t < failures.size(); ++t) {
        writers.emplace_back([t, &failures] {
            for (int32_t round = 0; round < 3; ++round) {
                const auto picture = noisy_picture(700 + 100 * round, 1300, t);
                if (decoded_pixels(png_of(*picture)) != pixels_of(*picture)) {
                    failures[t] = "writer " + std::to_string(t) + " round " + std::to_string(round);
                }
            }
        });
    }
    for (std::thread& w : writers)
        w.join();
    for (const std::string& f : failures)
        EXPECT_EQ(f, "");
}

}  // namespace
}  // namespace tilomat
