#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "raster/row_bands.h"
#include "support/test_support.h"
#include "tile/tile_blend.h"

namespace tilomat {
namespace {

// A source of w x h pixels with some detail in it, rows 3 * w bytes apart.
std::vector<uint8_t> noisy_source(int32_t w, int32_t h) {
    std::vector<uint8_t> src(3 * static_cast<size_t>(w) * static_cast<size_t>(h));
    uint32_t state = 5;
    for (auto& v : src) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<uint8_t>(state >> 24);
    }
    return src;
}

int32_t threads_now() {
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<int32_t>(std::distance(begin(tasks), end(tasks)));
}

// Makes a cut tile limited to one thread, and another asked to cut its bottom band meanwhile,
// then exits with the threads the process had while that one was being made.
[[noreturn]] void cut_on_one_thread() {
    limit_band_threads(1);
    const TileParameters p{700, 500, 96, 80, BlendMode::Cut};
    const auto src = noisy_source(p.W, p.H);
    std::vector<uint8_t> tile(3 * static_cast<size_t>((p.W - p.X) * (p.H - p.Y)));
    blend_tile(src.data(), 3 * p.W, p, tile.data(), 3 * (p.W - p.X));
    const TileBlend meanwhile(src.data(), 3 * p.W, p, nullptr, FootCut::Meanwhile);
    const int32_t threads = threads_now();
    meanwhile.rows(0, p.H - p.Y, tile.data(), 3 * (p.W - p.X));
    std::exit(threads);
}

// In a fresh process, so that no earlier test has started the band threads.
TEST(CutBlendLimits, KeepsToOneThreadWhenLimitedToOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(cut_on_one_thread(), ::testing::ExitedWithCode(1), "");
}

// The sanitizers' own allocator cannot run in a limited address space.
#if !defined(__SANITIZE_ADDRESS__)
size_t address_space_now() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Makes a cut tile, on as many band threads as given, whose source fits in the address space
// left but whose working memory does not. Exits with 0 for the tile's own error, 1 for anything
// else.
int cut_short_of_memory(const TileParameters& p, FootCut when, int32_t threads, size_t room) {
    limit_band_threads(threads);
    const auto src = noisy_source(p.W, p.H);
    std::vector<uint8_t> tile(3 * static_cast<size_t>((p.W - p.X) * (p.H - p.Y)));
    const rlimit low{address_space_now() + room, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &low);
    const auto thrown = testing::thrown_by([&] {
        const TileBlend blend(src.data(), 3 * p.W, p, nullptr, when);
        blend.rows(0, p.H - p.Y, tile.data(), 3 * (p.W - p.X));
    });
    return thrown == testing::error("Недостаточно памяти для плитки такого размера", "TILE") ? 0
                                                                                             : 1;
}

// The tile's own words, not the system's.
TEST(CutBlendLimits, RunningOutOfMemoryIsTheTilesOwnError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A wide side band, cut before any row is made; a wide foot band, cut meanwhile on a thread
    // of its own, or by the rows that wait for it when no thread can be had: either way its
    // failure comes out of those rows.
    const struct {
        TileParameters p;
        FootCut when;
        int32_t threads;
        size_t room;
    } cases[] = {{{3000, 3000, 2999, 1500, BlendMode::Cut}, FootCut::AtOnce, 1, 8 << 20},
                 {{5000, 3000, 8, 2999, BlendMode::Cut}, FootCut::Meanwhile, 2, 10 << 20}};
    for (const auto& c : cases) {
        EXPECT_EXIT(std::exit(cut_short_of_memory(c.p, c.when, c.threads, c.room)),
                    ::testing::ExitedWithCode(0), "")
            << c.p.X << "/" << c.p.Y;
    }
}

// Makes a cut tile that asks for its bottom band meanwhile when no thread can be started for it
// (the address space left holds no thread's stack) but the tile's working memory fits. Exits
// with 0 when it is the tile made at once, 1 when it differs, or with what ended it.
int cut_meanwhile_with_no_thread_to_spare() {
    limit_band_threads(2);
    const TileParameters p{300, 200, 40, 36, BlendMode::Cut};
    const auto src = noisy_source(p.W, p.H);
    const size_t bytes = 3 * static_cast<size_t>((p.W - p.X) * (p.H - p.Y));
    std::vector<uint8_t> at_once(bytes), meanwhile(bytes);
    // The band threads started, as in any process that has made a tile before.
    blend_tile(src.data(), 3 * p.W, p, at_once.data(), 3 * (p.W - p.X));
    const rlimit low{address_space_now() + (2 << 20), RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &low);
    const TileBlend blend(src.data(), 3 * p.W, p, nullptr, FootCut::Meanwhile);
    blend.rows(0, p.H - p.Y, meanwhile.data(), 3 * (p.W - p.X));
    return meanwhile == at_once ? 0 : 1;
}

// The first row of the bottom band then cuts it, as the thread would have.
TEST(CutBlendLimits, ABottomBandCutMeanwhileWithNoThreadIsCutByItsRows) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(cut_meanwhile_with_no_thread_to_spare()), ::testing::ExitedWithCode(0),
                "");
}
#endif

}  // namespace
}  // namespace tilomat
