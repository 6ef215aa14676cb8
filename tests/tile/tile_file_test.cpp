#include "tile/tile_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "foundation/errors.h"
#include "images/bmp_image.h"
#include "images/still_image.h"
#include "raster/memory_surface.h"
#include "streams/file_memory.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::error;
using testing::read_file;
using testing::TempDir;
using testing::thrown_by;
using testing::write_file;

size_t files_in(const std::string& dir) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                             std::filesystem::directory_iterator()));
}

// A 24-bit surface with distinct pixel bytes and garbage in its row padding.
void fill(MemorySurface& s) {
    uint8_t* p = s.lock();
    const Size size = s.get_size();
    const int32_t row = stride(PixelFormat::Rgb24, size.width);
    for (int32_t i = 0; i < s.size(); ++i) {
        p[i] = i % row < 3 * size.width ? static_cast<uint8_t>(i * 13 + 1) : 0xEE;
    }
}

// A long write tells how far it got, in order, up to the whole; stopped by the progress it leaves
// no file, neither the target nor a temporary one, and an older file of the name stays.
TEST(TileFile, ALongWriteTellsItsProgressAndStoppedLeavesNoFile) {
    TempDir dir;
    MemorySurface tile(PixelFormat::Rgb24, 3000, 2000);
    fill(tile);
    for (const char* name : {"tile.bmp", "tile.png"}) {
        const std::string path = dir.file(name);
        std::vector<double> told;
        write_tile_file(path, tile, [&](double done) { told.push_back(done); });
        ASSERT_GE(told.size(), 2u) << name;
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end())) << name;
        EXPECT_GT(told.front(), 0.0) << name;
        EXPECT_LE(told.back(), 1.0) << name;
        // Told or not, the same bytes.
        const std::string plain = dir.file(std::string("plain-") + name);
        write_tile_file(plain, tile);
        EXPECT_EQ(read_file(path), read_file(plain)) << name;
        std::filesystem::remove(plain);
        std::filesystem::remove(path);

        const std::string kept = dir.file(std::string("kept-") + name);
        write_file(kept, "an older file of that name");
        for (const std::string& target : {path, kept}) {
            int calls = 0;
            EXPECT_EQ(thrown_by([&] {
                          write_tile_file(target, tile, [&](double) {
                              if (++calls == 2) throw_system_code(ECANCELED);
                          });
                      }),
                      thrown_by([] { throw_system_code(ECANCELED); }))
                << target;
            EXPECT_EQ(calls, 2) << target;
        }
        EXPECT_FALSE(std::filesystem::exists(path)) << name;
        EXPECT_EQ(read_file(kept), "an older file of that name") << name;
        EXPECT_EQ(files_in(dir.path()), 1u) << name;
        std::filesystem::remove(kept);
    }
}

TEST(TileFile, WritesA24BitBmpWithZeroPaddingThatReadsBack) {
    TempDir dir;
    MemorySurface tile(PixelFormat::Rgb24, 5, 3);
    fill(tile);
    const std::string path = dir.file("tile.bmp");
    write_file(path, "an older file of that name");
    write_tile_file(path, tile);

    const std::string bytes = read_file(path);
    ASSERT_EQ(bytes.size(), 54u + 16u * 3u);
    for (int32_t y = 0; y < 3; ++y) {
        EXPECT_EQ(bytes.substr(54 + 16 * y + 15, 1), std::string(1, '\0')) << "padding " << y;
    }
    FileMemory file(path, kOpenExisting, kGenericRead, 0, 0);
    BmpImage bmp(file);
    EXPECT_EQ(bmp.get_size(), (Size{5, 3}));
    const uint8_t* saved = bmp.lock();
    const uint8_t* original = tile.lock();
    for (int32_t y = 0; y < 3; ++y) {
        EXPECT_EQ(std::memcmp(saved + 16 * y, original + 16 * y, 15), 0);
    }
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(files_in(dir.path()), 1u);
}

// A name ending in ".png", in any letter case, gets a PNG file with exactly the BMP's pixels.
// A picture made band by band is written as it is made, several rows at a time by several
// threads: the file is that of the whole picture, padding zeroed.
TEST(TileFile, RowsMadeInBandsGiveTheFileOfTheWholePicture) {
    TempDir dir;
    // Rows of 60004 bytes: a few rows per write, in several bands, with a ragged last write.
    MemorySurface picture(PixelFormat::Rgb24, 20001, 70);
    fill(picture);
    const uint8_t* rows = picture.lock();
    const int32_t row = stride(PixelFormat::Rgb24, 20001);
    write_tile_file(dir.file("whole.bmp"), picture);
    write_tile_bands(dir.file("bands.bmp"), {20001, 70},
                     [&](int32_t first, int32_t end, uint8_t* out, int32_t step) {
                         for (int32_t y = first; y < end; ++y) {
                             std::memcpy(out + (y - first) * step, rows + y * row, 3 * 20001);
                         }
                     });
    const std::string whole = read_file(dir.file("whole.bmp"));
    EXPECT_EQ(whole.size(), 54u + 60004u * 70u);
    EXPECT_EQ(whole.substr(54 + 60003, 1), std::string(1, '\0'));
    EXPECT_TRUE(read_file(dir.file("bands.bmp")) == whole);

    // A band that fails fails the save, and nothing is left behind.
    write_file(dir.file("kept.bmp"), "kept");
    EXPECT_EQ(thrown_by([&] {
                  write_tile_bands(dir.file("kept.bmp"), {20001, 70},
                                   [&](int32_t first, int32_t, uint8_t*, int32_t) {
                                       if (first >= 40)
                                           throw_error("Не удалось записать данные", "MEM");
                                   });
              }),
              error("Не удалось записать данные", "MEM"));
    EXPECT_EQ(read_file(dir.file("kept.bmp")), "kept");
    EXPECT_EQ(files_in(dir.path()), 3u);
}

// Rows are asked for from the top row down, a slice at a time, so that a blend can make its
// bottom rows meanwhile: when the bottom row is asked for, every row above its slice is made.
// Every row is asked for once.
TEST(TileFile, RowsAreAskedForFromTheTopRowDown) {
    TempDir dir;
    const Size size{3000, 1000};
    const int32_t slice = tile_slice_rows(size);
    ASSERT_LT(slice, size.height);
    const int32_t bottom_slice = (size.height - 1) % slice + 1;
    for (const char* name : {"tile.bmp", "tile.png"}) {
        std::mutex lock;
        std::vector<int32_t> asked(static_cast<size_t>(size.height), 0);
        int32_t made_above = 0, made_before_bottom = -1;
        write_tile_bands(dir.file(name), size,
                         [&](int32_t first, int32_t end, uint8_t* out, int32_t step) {
                             if (first == 0) {
                                 const std::lock_guard hold(lock);
                                 made_before_bottom = made_above;
                             }
                             for (int32_t y = first; y < end; ++y)
                                 std::memset(out + (y - first) * step, y & 0xFF, 3 * size.width);
                             const std::lock_guard hold(lock);
                             for (int32_t y = first; y < end; ++y) {
                                 ++asked[static_cast<size_t>(y)];
                                 if (y >= bottom_slice) ++made_above;
                             }
                         });
        EXPECT_EQ(made_before_bottom, size.height - bottom_slice) << name;
        EXPECT_TRUE(std::all_of(asked.begin(), asked.end(), [](int32_t n) { return n == 1; }))
            << name;
    }
}

TEST(TileFile, APngNameGetsALosslessPngOfTheSamePixels) {
    TempDir dir;
    MemorySurface tile(PixelFormat::Rgb24, 7, 5);
    fill(tile);
    write_tile_file(dir.file("tile.bmp"), tile);
    FileMemory bmp_file(dir.file("tile.bmp"), kOpenExisting, kGenericRead, 0, 0);
    BmpImage bmp(bmp_file);
    const std::vector<uint8_t> bmp_pixels = testing::bytes_of(bmp);
    for (const char* name : {"tile.png", "TILE.PNG", "Tile.Png"}) {
        const std::string path = dir.file(name);
        write_file(path, "an older file of that name");
        write_tile_file(path, tile);
        EXPECT_EQ(read_file(path).substr(0, 8), "\x89PNG\r\n\x1A\n") << name;
        FileMemory png_file(path, kOpenExisting, kGenericRead, 0, 0);
        StillImage png(png_file);
        EXPECT_EQ(png.get_size(), (Size{7, 5})) << name;
        EXPECT_EQ(testing::bytes_of(png), bmp_pixels) << name;
    }
    EXPECT_EQ(files_in(dir.path()), 4u);
}

TEST(TileFile, AFileHeldWithoutSharingIsRefusedAndKept) {
    TempDir dir;
    const std::string path = dir.file("source.bmp");
    write_file(path, "the source picture");
    FileMemory source(path, kOpenExisting, kGenericRead, kRandomAccess, kShareNone);
    MemorySurface tile(PixelFormat::Rgb24, 4, 4);
    fill(tile);
    EXPECT_EQ(thrown_by([&] { write_tile_file(path, tile); }),
              error("Не удалось создать/открыть файл:\n\n" + path, "FMEM"));
    source.close();
    EXPECT_EQ(read_file(path), "the source picture");
    EXPECT_EQ(files_in(dir.path()), 1u);

    const std::string folder = dir.file("folder");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(thrown_by([&] { write_tile_file(folder, tile); }),
              error("Не удалось создать/открыть файл:\n\n" + folder, "FMEM"));
    const std::string nowhere = dir.file("missing/tile.bmp");
    EXPECT_EQ(thrown_by([&] { write_tile_file(nowhere, tile); }),
              error("Не удалось создать/открыть файл:\n\n" + nowhere, "FMEM"));
    EXPECT_EQ(files_in(dir.path()), 2u);
}

// The file a link points to is replaced, not the link, with the permissions it had.
TEST(TileFile, ALinkKeepsPointingAtTheFileItNamesAndItsPermissionsStay) {
    TempDir dir;
    MemorySurface tile(PixelFormat::Rgb24, 4, 4);
    fill(tile);
    const std::string real = dir.file("real.bmp"), link = dir.file("link.bmp");
    write_file(real, "old");
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    std::filesystem::create_symlink("real.bmp", link);
    // A link to a file not made yet gets it made.
    const std::string ahead = dir.file("ahead.bmp");
    std::filesystem::create_symlink(dir.file("made.bmp"), ahead);

    write_tile_file(link, tile);
    write_tile_file(ahead, tile);

    struct stat info {};
    for (const std::string& name : {link, ahead}) {
        ASSERT_EQ(lstat(name.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
    }
    EXPECT_EQ(read_file(real).size(), 54u + 12u * 4u);
    EXPECT_EQ(read_file(dir.file("made.bmp")), read_file(real));
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(files_in(dir.path()), 4u);
}

// The temporary name is cut to fit the folder: the longest legal name can be saved.
TEST(TileFile, ANameOfTheLongestLegalLengthIsSaved) {
    TempDir dir;
    MemorySurface tile(PixelFormat::Rgb24, 4, 4);
    fill(tile);
    for (const size_t length : {250u, 255u}) {
        const std::string path = dir.file(std::string(length - 4, 't') + ".bmp");
        write_tile_file(path, tile);
        EXPECT_EQ(read_file(path).size(), 54u + 12u * 4u) << length;
    }
    EXPECT_EQ(files_in(dir.path()), 2u);
}

// A disk too small for the tile, made with the file size limit; run in a child process.
int save_on_a_small_disk(const std::string& path, const std::string& dir) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    MemorySurface tile(PixelFormat::Rgb24, 100, 100);
    fill(tile);
    const auto thrown = thrown_by([&] { write_tile_file(path, tile); });
    const bool kept = read_file(path) == "old" && files_in(dir) == 1;
    return thrown == testing::system_code(EFBIG) && kept ? 0 : 1;
}

TEST(TileFileDeathTest, AFullDiskFailsTheSaveAndKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("tile.bmp");
    write_file(path, "old");
    EXPECT_EXIT(std::exit(save_on_a_small_disk(path, dir.path())), ::testing::ExitedWithCode(0),
                "");
    EXPECT_EQ(read_file(path), "old");
}

}  // namespace
}  // namespace tilomat
