#include "tile/tile_surfaces.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/test_support.h"
#include "tile/even_light.h"

namespace tilomat {
namespace {

using enum PixelFormat;

// A 24-bit picture that records how it is used.
class WatchedSource : public MemorySurface {
  public:
    WatchedSource(int32_t w, int32_t h) : MemorySurface(Rgb24, w, h) {
        uint8_t* p = MemorySurface::lock();
        for (int32_t i = 0; i < size(); ++i)
            p[i] = static_cast<uint8_t>(i * 37 + i / 7);
        unlock();
    }
    uint8_t* lock() override {
        if (refuse) throw_error("Не удалось прочитать данные", "MEM");
        ++locks;
        return MemorySurface::lock();
    }
    void SETNUM(int32_t n) override { frames.push_back(n); }

    int locks = 0;
    bool refuse = false;  // its pixels cannot be had
    std::vector<int32_t> frames;
};

std::vector<uint8_t> bytes_of(MemorySurface& s) {
    const uint8_t* p = s.lock();
    return {p, p + s.size()};
}

// The tile blend_tile makes from the rows of a W x H 24-bit surface.
std::vector<uint8_t> expected_tile(MemorySurface& source, const TileParameters& p) {
    std::vector<uint8_t> tile(static_cast<size_t>(image_size(Rgb24, p.W - p.X, p.H - p.Y)));
    blend_tile(source.lock(), stride(Rgb24, p.W), p, tile.data(), stride(Rgb24, p.W - p.X));
    return tile;
}

// Compares pixel bytes only; row padding is not part of the picture.
void expect_same_rows(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t w,
                      int32_t h) {
    const int32_t row = stride(Rgb24, w);
    for (int32_t y = 0; y < h; ++y) {
        ASSERT_EQ(std::memcmp(a.data() + y * row, b.data() + y * row, static_cast<size_t>(3 * w)),
                  0)
            << "row " << y;
    }
}

TEST(GenerateTile, ASourceOfTheRequestedSizeIsBlendedFromItsOwnPixels) {
    WatchedSource source(40, 30);
    TileSurfaces t;
    t.scaled_source.reshape(Rgb24, 8, 8);  // left from an earlier size
    int repaints = 0;
    t.repaint_preview = [&] { ++repaints; };

    const TileParameters p{40, 30, 6, 4};
    t.generate_tile(source, p);
    EXPECT_TRUE(t.tile_valid);
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(source.frames, std::vector<int32_t>{0});
    EXPECT_FALSE(t.scaled_source.valid());
    EXPECT_EQ(t.tile_surface.get_size(), (Size{34, 26}));
    // Nothing stays locked: the next generation may reshape both.
    EXPECT_EQ(t.tile_surface.lock_count(), 0);
    EXPECT_EQ(source.lock_count(), 0);
    expect_same_rows(bytes_of(t.tile_surface), expected_tile(source, p), 34, 26);
}

TEST(GenerateTile, AnotherSizeIsScaledOnceAndReusedWhenOnlyTheOverlapsChange) {
    WatchedSource source(100, 100);
    TileSurfaces t;
    const TileParameters p{200, 50, 10, 5};
    t.generate_tile(source, p);

    MemorySurface stretched(Rgb24, 200, 50);
    stretched.stretch(0, 0, 200, 50, source, 0, 0, -1, -1, true);
    EXPECT_EQ(t.scaled_size, (Size{200, 50}));
    expect_same_rows(bytes_of(t.tile_surface), expected_tile(stretched, p), 190, 45);

    const int locks = source.locks;
    t.tile_valid = false;
    const TileParameters q{200, 50, 30, 2};
    t.generate_tile(source, q);
    EXPECT_EQ(source.locks, locks);  // the scaled copy was used again
    EXPECT_EQ(t.tile_surface.lock_count(), 0);
    EXPECT_EQ(t.scaled_source.lock_count(), 0);
    expect_same_rows(bytes_of(t.tile_surface), expected_tile(stretched, q), 170, 48);
}

// A scaling that failed leaves a buffer of its own size behind; it must not pass for the last
// size that was scaled.
TEST(GenerateTile, AFailedScalingIsNotTakenForTheSizeBefore) {
    WatchedSource source(100, 100);
    TileSurfaces t;
    const TileParameters p{200, 50, 10, 5};
    t.generate_tile(source, p);
    t.tile_valid = false;
    source.refuse = true;
    EXPECT_EQ(testing::thrown_by([&] {
                  t.generate_tile(source, {300, 60, 10, 5});
              }),
              testing::error("Не удалось прочитать данные", "MEM"));
    EXPECT_FALSE(t.tile_valid);

    source.refuse = false;
    t.generate_tile(source, p);
    MemorySurface stretched(Rgb24, 200, 50);
    stretched.stretch(0, 0, 200, 50, source, 0, 0, -1, -1, true);
    EXPECT_EQ(t.scaled_size, (Size{200, 50}));
    expect_same_rows(bytes_of(t.tile_surface), expected_tile(stretched, p), 190, 45);
}

// Beyond the 2 GB that a picture in memory and a BMP file address, the tile is refused in words.
TEST(GenerateTile, ATileTooLargeIsRefusedInWords) {
    WatchedSource source(10, 10);
    TileSurfaces t;
    const auto too_large =
        testing::error("Слишком большая плитка: изображение больше 2 ГБ", "TILE");
    // The source area too large, and (rows of 12 bytes) a tile whose BMP file's headers tip it.
    for (const TileParameters& p :
         {TileParameters{30000, 30000, 20, 20}, TileParameters{26755, 26755, 1, 1},
          TileParameters{10, 100000000, 2, 2}, TileParameters{4, 178956970, 1, 1}}) {
        EXPECT_EQ(testing::thrown_by([&] { t.generate_tile(source, p); }), too_large)
            << p.W << " x " << p.H;
    }
    EXPECT_FALSE(t.tile_valid);
    EXPECT_FALSE(t.tile_surface.valid());
    for (const TileParameters& p :
         {TileParameters{26754, 26754, 1, 1}, TileParameters{4, 178956965, 1, 1}}) {
        EXPECT_NO_THROW(require_tile_fits(p)) << p.W << " x " << p.H;
    }
}

// Memory that cannot be had is told in words too; in a process of its own, with its address
// space limited. (The sanitizers' own allocator cannot run so.)
#if !defined(__SANITIZE_ADDRESS__)
int generate_in_little_memory() {
    WatchedSource source(10, 10);
    TileSurfaces t;
    const rlimit limit{512u << 20, 512u << 20};
    setrlimit(RLIMIT_AS, &limit);
    const auto thrown = testing::thrown_by([&] {
        t.generate_tile(source, {20000, 20000, 10, 10});
    });
    return thrown == testing::error("Недостаточно памяти для плитки такого размера", "TILE") ? 0
                                                                                             : 1;
}

TEST(GenerateTileDeathTest, MemoryThatCannotBeHadIsToldInWords) {
    EXPECT_EXIT(std::exit(generate_in_little_memory()), ::testing::ExitedWithCode(0), "");
}
#endif

TEST(GenerateTile, TheEvenedSourceIsACopyCachedBySizeAndRadius) {
    WatchedSource source(120, 90);
    const std::vector<uint8_t> original = bytes_of(source);
    TileSurfaces t;
    TileParameters p{120, 90, 10, 8};
    p.equalize = true;
    t.generate_tile(source, p);

    MemorySurface evened(Rgb24, 120, 90);
    even_light(evened, source, default_light_radius(120, 90));
    EXPECT_EQ(bytes_of(source), original);  // the source may be a file's mapping
    EXPECT_NE(bytes_of(evened), original);
    EXPECT_EQ(t.scaled_radius, default_light_radius(120, 90));
    expect_same_rows(bytes_of(t.tile_surface), expected_tile(evened, p), 110, 82);

    // New overlaps reuse the evened copy; a new radius evens the source again.
    int locks = source.locks;
    p.X = 20;
    t.generate_tile(source, p);
    EXPECT_EQ(source.locks, locks);
    p.equalize_radius = 5;
    t.generate_tile(source, p);
    EXPECT_GT(source.locks, locks);
    even_light(evened, source, 5);
    expect_same_rows(bytes_of(t.tile_surface), expected_tile(evened, p), 100, 82);

    // Off again, the source's own pixels: the bytes of a tile made without the option.
    p.equalize = false;
    t.generate_tile(source, p);
    EXPECT_FALSE(t.scaled_source.valid());
    expect_same_rows(bytes_of(t.tile_surface), expected_tile(source, p), 100, 82);
}

TEST(GenerateTile, TheSourceIsEvenedAtItsOwnSizeBeforeItIsScaled) {
    WatchedSource source(100, 80);
    TileSurfaces t;
    TileParameters p{150, 60, 12, 6};
    p.equalize = true;
    t.generate_tile(source, p);

    MemorySurface evened(Rgb24, 100, 80), scaled(Rgb24, 150, 60);
    even_light(evened, source, default_light_radius(100, 80));
    scaled.stretch(0, 0, 150, 60, evened, 0, 0, -1, -1, true);
    EXPECT_EQ(t.scaled_size, (Size{150, 60}));
    expect_same_rows(bytes_of(t.tile_surface), expected_tile(scaled, p), 138, 54);

    // The plain scaled copy is not taken for the evened one, nor the other way round.
    p.equalize = false;
    t.generate_tile(source, p);
    scaled.stretch(0, 0, 150, 60, source, 0, 0, -1, -1, true);
    EXPECT_EQ(t.scaled_radius, 0);
    expect_same_rows(bytes_of(t.tile_surface), expected_tile(scaled, p), 138, 54);
}

TEST(GenerateTile, ASourceThatIsNot24BitIsRefused) {
    MemorySurface words(Rgb565, 10, 10);
    TileSurfaces t;
    EXPECT_EQ(testing::thrown_by([&] {
                  t.generate_tile(words, {10, 10, 2, 2});
              }),
              testing::error("Неверный формат", "IMG"));
    EXPECT_FALSE(t.tile_valid);
}

}  // namespace
}  // namespace tilomat
