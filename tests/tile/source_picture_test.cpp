#include "tile/source_picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "raster/memory_surface.h"
#include "support/bmp_bytes.h"
#include "support/deep_pictures.h"
#include "support/test_support.h"
#include "tile/tile_file.h"
#include "tile/tile_surfaces.h"

namespace tilomat {
namespace {

using testing::TempDir;

std::string tile_bytes(TileSurfaces& t, SourcePicture& source, const TileParameters& p) {
    t.tile_valid = false;
    t.generate_tile(*source.image(), p);
    const uint8_t* rows = t.tile_surface.lock();
    std::string bytes(reinterpret_cast<const char*>(rows),
                      static_cast<size_t>(t.tile_surface.size()));
    t.tile_surface.unlock();
    return bytes;
}

// An image editor that saves the open source in place must not bring the tool down: the tile is
// made from the bytes read when the source was opened, and the file stays ours to keep.
TEST(SourcePicture, ASourceRewrittenWhileOpenStillGivesItsTile) {
    TempDir dir;
    const std::string path = dir.file("wall.bmp");
    testing::write_file(path, testing::bmp_bytes({.width = 64, .height = 48}));
    SourcePicture source;
    source.load(path);
    source.make_tile_source();
    TileSurfaces t;
    const TileParameters own{64, 48, 8, 8}, scaled{32, 24, 4, 4};
    const std::string before = tile_bytes(t, source, own);
    const std::string scaled_before = tile_bytes(t, source, scaled);

    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    testing::write_file(path, testing::bmp_bytes({.width = 2, .height = 2}));
    EXPECT_EQ(tile_bytes(t, source, own), before);
    t.scaled_source.free();
    EXPECT_EQ(tile_bytes(t, source, scaled), scaled_before);
    EXPECT_EQ(testing::thrown_by([&] { write_tile_file(path, t.tile_surface); }),
              testing::error("Не удалось создать/открыть файл:\n\n" + path, "FMEM"));
}

// A picture file is decoded whole as it loads: its file is let go at once, so that its bytes do
// not stay in memory, and the tile may be written over it.
TEST(SourcePicture, APictureFileIsLetGoOnceDecoded) {
    TempDir dir;
    const std::string path = dir.file("wall.png");
    MemorySurface picture(PixelFormat::Rgb24, 64, 48);
    uint8_t* pixels = picture.lock();
    for (int32_t i = 0; i < picture.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7 / 5);
    picture.unlock();
    write_tile_file(path, picture);
    SourcePicture source;
    source.load(path);
    source.make_tile_source();
    TileSurfaces t;
    const TileParameters own{64, 48, 8, 8};
    const std::string before = tile_bytes(t, source, own);
    EXPECT_EQ(testing::thrown_by([&] { write_tile_file(path, t.tile_surface); }),
              testing::Thrown{});
    EXPECT_EQ(tile_bytes(t, source, own), before);
}

// What this process has read from files so far: /proc/self/io's first line, rchar.
int64_t bytes_read() {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t bytes = -1;
    io >> key >> bytes;
    return bytes;
}

// A source read for a tile at its own depth is read once, whether it turns out deep or not: the
// same load gives its deep samples or its 24-bit picture.
TEST(SourcePicture, OneReadGivesTheDeepSamplesOrTheTwentyFourBitPicture) {
    TempDir dir;
    const Size size{256, 192};
    for (const DeepFormat f : {DeepFormat{3, 8}, DeepFormat{4, 8}, DeepFormat{3, 16}}) {
        SCOPED_TRACE(::testing::Message() << f.channels << " channels of " << f.bits);
        // Noise, so that the file is about as large as its pixels.
        const DeepPicture picture =
            testing::deep_picture(f, size, [](int32_t x, int32_t y, int32_t c) {
                return (static_cast<uint32_t>(x * 7919 + y * 104729 + c * 15485863) *
                        2654435761u) >>
                       16;
            });
        const std::string path = dir.file("wall.png");
        const std::string file = testing::png_file_of(picture);
        testing::write_file(path, file);
        const int64_t before = bytes_read();
        SourcePicture source;
        source.load(path, true, {}, DeepSamples::Instead);
        const int64_t read = bytes_read() - before;
        EXPECT_GE(read, static_cast<int64_t>(file.size()));
        EXPECT_LT(read, static_cast<int64_t>(file.size() * 3 / 2));
        const auto samples = source.take_samples();
        const bool deep = f != DeepFormat{3, 8};
        ASSERT_EQ(samples.has_value(), deep);
        EXPECT_EQ(source.image() == nullptr, deep);
        if (deep) {
            EXPECT_EQ(samples->format(), f);
        } else {
            EXPECT_EQ(source.image()->get_size(), size);
        }
    }
}

}  // namespace
}  // namespace tilomat
