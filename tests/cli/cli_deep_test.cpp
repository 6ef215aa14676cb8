// Sources with 16-bit channels, grey samples or alpha, through tilomat-cli.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "cli_support.h"
#include "images/still_image.h"
#include "support/deep_pictures.h"
#include "support/test_support.h"
#include "tile/deep_blend.h"
#include "tile/deep_tile.h"
#include "tile/source_picture.h"
#include "tile/tile_file.h"
#include "tile/tile_surfaces.h"

namespace tilomat {
namespace {

using testing::CliRun;
using testing::deep_picture;
using testing::png_file_of;
using testing::read_file;
using testing::run_cli;
using testing::sample_at;
using testing::shell_quoted;
using testing::TempDir;
using testing::write_file;

std::optional<DeepPicture> samples_of_file(const std::string& path) {
    GlobalMemory memory;
    testing::fill_memory(memory, read_file(path));
    return read_still_picture(memory, DeepSamples::Instead).samples;
}

// Channels that differ everywhere, alpha that is often 0 or full.
DeepPicture source_of(DeepFormat f, Size size) {
    const uint32_t most = f.bits == 16 ? 65535 : 255;
    return deep_picture(f, size, [&](int32_t x, int32_t y, int32_t c) -> uint32_t {
        const auto v = static_cast<uint32_t>(x * 7919 + y * 104729 + c * 15485863 + x * y * 31);
        if (f.has_alpha() && c == f.channels - 1 && v % 3 != 0) return v % 3 == 1 ? 0 : most;
        return v % (most + 1);
    });
}

// A PNG tile's samples at their depth, a 24-bit one's as 3 channels of 8 bits.
std::optional<DeepPicture> any_samples_of_file(const std::string& path) {
    if (auto deep = samples_of_file(path)) return deep;
    GlobalMemory memory;
    testing::fill_memory(memory, read_file(path));
    StillImage narrow(memory);
    const std::vector<uint32_t> pixels = testing::pixels_of(narrow);
    const Size size = narrow.get_size();
    return deep_picture({3, 8}, size, [&](int32_t x, int32_t y, int32_t c) {
        return pixels[static_cast<size_t>(y * size.width + x)] >> (16 - 8 * c) & 0xFF;
    });
}

DeepPicture deep_copy(const DeepPicture& picture) {
    return deep_picture(picture.format(), picture.size(), [&](int32_t x, int32_t y, int32_t c) {
        return sample_at(picture, x, y, c);
    });
}

CliRun tile_of(const TempDir& dir, const std::string& args) {
    const CliRun run = run_cli(dir, args);
    EXPECT_EQ(run.status, 0) << run.err;
    return run;
}

TEST(TilomatCliDeep, APngTileKeepsTheSourcesDepthAndChannels) {
    const DeepFormat formats[] = {{3, 16}, {1, 16}, {4, 16}, {4, 8}, {2, 8}};
    for (const DeepFormat f : formats) {
        SCOPED_TRACE(::testing::Message() << f.channels << " channels of " << f.bits);
        TempDir dir;
        const DeepPicture source = source_of(f, {45, 33});
        write_file(dir.file("in.png"), png_file_of(source));
        tile_of(dir, "--overlap-x 12 --overlap-y 9 " + shell_quoted(dir.file("in.png")) + " " +
                         shell_quoted(dir.file("out.png")));
        const auto tile = samples_of_file(dir.file("out.png"));
        ASSERT_TRUE(tile.has_value());
        ASSERT_EQ(tile->format(), f);
        ASSERT_EQ(tile->size(), (Size{33, 24}));
        DeepPicture expected(f, {33, 24});
        blend_deep_tile(source, {45, 33, 12, 9}, expected);
        for (int32_t y = 0; y < 24; ++y)
            ASSERT_EQ(std::memcmp(tile->row(y), expected.row(y), expected.row_bytes()), 0) << y;
    }
}

// --depth 8 is the 24-bit tile the program has always made of such a source, to the byte; so is
// a BMP tile.
TEST(TilomatCliDeep, DepthEightAndBmpTilesAreTheTwentyFourBitOnes) {
    TempDir dir;
    write_file(dir.file("in.png"), png_file_of(source_of({4, 16}, {40, 30})));
    tile_of(dir, "--depth 8 " + shell_quoted(dir.file("in.png")) + " " +
                     shell_quoted(dir.file("8.png")));
    tile_of(dir, shell_quoted(dir.file("in.png")) + " " + shell_quoted(dir.file("t.bmp")));
    SourcePicture picture;
    picture.load(dir.file("in.png"));
    picture.make_tile_source();
    TileSurfaces surfaces;
    surfaces.generate_tile(*picture.image(), {40, 30, 20, 20});
    write_tile_file(dir.file("ref.png"), surfaces.tile_surface);
    write_tile_file(dir.file("ref.bmp"), surfaces.tile_surface);
    EXPECT_EQ(read_file(dir.file("8.png")), read_file(dir.file("ref.png")));
    EXPECT_EQ(read_file(dir.file("t.bmp")), read_file(dir.file("ref.bmp")));
}

// --depth 16 widens an 8-bit source's tile: the same tile within two units of 8 bits.
TEST(TilomatCliDeep, DepthSixteenWidensAnEightBitSource) {
    TempDir dir;
    write_file(dir.file("in.png"), png_file_of(source_of({3, 8}, {40, 30})));
    tile_of(dir, "--depth 16 --width 50 --height 36 " + shell_quoted(dir.file("in.png")) + " " +
                     shell_quoted(dir.file("16.png")));
    tile_of(dir, "--width 50 --height 36 " + shell_quoted(dir.file("in.png")) + " " +
                     shell_quoted(dir.file("8.png")));
    const auto wide = samples_of_file(dir.file("16.png"));
    ASSERT_TRUE(wide.has_value());
    ASSERT_EQ(wide->format(), (DeepFormat{3, 16}));
    ASSERT_EQ(wide->size(), (Size{30, 16}));
    GlobalMemory memory;
    testing::fill_memory(memory, read_file(dir.file("8.png")));
    StillImage narrow(memory);
    const std::vector<uint32_t> pixels = testing::pixels_of(narrow);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 30; ++x) {
            for (int32_t c = 0; c < 3; ++c) {
                const auto eight = static_cast<int32_t>(
                    pixels[static_cast<size_t>(y * 30 + x)] >> (16 - 8 * c) & 0xFF);
                const auto sixteen = static_cast<int32_t>(sample_at(*wide, x, y, c));
                // The 8-bit tile cuts its sums down, and weighs its corner in 256ths.
                ASSERT_LE(std::abs(sixteen - 257 * eight), 2 * 257) << x << "," << y;
            }
        }
    }
}

// --equalize evens a deep picture's colour at its depth; a grey picture, a height map, is left as
// it is.
TEST(TilomatCliDeep, EqualizeEvensColourAndLeavesGreyAlone) {
    for (const DeepFormat f : {DeepFormat{3, 16}, DeepFormat{1, 16}}) {
        TempDir dir;
        // Light falling across the picture, so that evening it changes the tile.
        const DeepPicture source = deep_picture(f, {60, 40}, [](int32_t x, int32_t y, int32_t c) {
            return static_cast<uint32_t>(8000 + x * 800 + y * 50 + c * 300 + (x * y % 7) * 90);
        });
        write_file(dir.file("in.png"), png_file_of(source));
        const std::string in = shell_quoted(dir.file("in.png"));
        tile_of(dir, in + " " + shell_quoted(dir.file("plain.png")));
        tile_of(dir, "--equalize " + in + " " + shell_quoted(dir.file("even.png")));
        const auto even = samples_of_file(dir.file("even.png"));
        ASSERT_TRUE(even.has_value());
        EXPECT_EQ(even->format(), f);
        EXPECT_EQ(read_file(dir.file("even.png")) == read_file(dir.file("plain.png")), f.grey())
            << f.channels;
    }
}

// Fine noise over a tone that changes across the picture, at 16 bits; grey when one channel.
DeepPicture texture_of(DeepFormat f, Size size) {
    return deep_picture(f, size, [](int32_t x, int32_t y, int32_t c) {
        const double tone = 23000 + 13000 * std::sin(x * 0.05 + c) + 7000 * std::cos(y * 0.07);
        const auto noise = static_cast<uint32_t>((x * 7919 + y * 104729 + c * 31) * 2654435761u);
        return static_cast<uint32_t>(tone) + (noise >> 18);
    });
}

// The cut keeps the source's depth and channels as the linear blend does, and its tile is the
// deep cut's; an 8-bit source told 16 bits is cut widened.
TEST(TilomatCliDeep, ACutTileKeepsTheSourcesDepthAndChannels) {
    struct Case {
        DeepFormat source;
        std::string depth;
        DeepFormat tile;
    };
    const Case cases[] = {{{3, 16}, "", {3, 16}},
                          {{1, 16}, "", {1, 16}},
                          {{4, 16}, "", {4, 16}},
                          {{2, 8}, "", {2, 8}},
                          {{3, 8}, "--depth 16 ", {3, 16}}};
    const TileParameters p{45, 33, 12, 9, BlendMode::Cut};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.source.channels << " channels of " << c.source.bits << " " << c.depth);
        TempDir dir;
        const DeepPicture source = source_of(c.source, {p.W, p.H});
        write_file(dir.file("in.png"), png_file_of(source));
        tile_of(dir, c.depth + "--blend cut --overlap-x 12 --overlap-y 9 " +
                         shell_quoted(dir.file("in.png")) + " " +
                         shell_quoted(dir.file("out.png")));
        const auto tile = samples_of_file(dir.file("out.png"));
        ASSERT_TRUE(tile.has_value());
        ASSERT_EQ(tile->format(), c.tile);
        const DeepPicture expected = make_deep_tile(with_depth(deep_copy(source), c.tile.bits), p);
        ASSERT_EQ(tile->size(), expected.size());
        for (int32_t y = 0; y < expected.size().height; ++y)
            ASSERT_EQ(std::memcmp(tile->row(y), expected.row(y), expected.row_bytes()), 0) << y;
    }
}

// Each map of a set keeps its own depth and channels in a PNG file, and is cut where the source
// is: a 16-bit grey map that is the source's negative tiles to the negative of its tile, whatever
// the source's own depth. --depth forces every PNG tile's depth; a BMP tile is 24-bit.
TEST(TilomatCliDeep, EveryMapOfASetKeepsItsOwnDepth) {
    struct Case {
        DeepFormat source;
        std::string options, map_output;
        DeepFormat source_tile, map_tile;  // no channels: a 24-bit BMP file
    };
    const Case cases[] = {
        {{1, 16}, "", "map.png", {1, 16}, {1, 16}},
        {{3, 16}, "", "map.png", {3, 16}, {1, 16}},
        {{3, 8}, "", "map.png", {3, 8}, {1, 16}},
        {{1, 16}, "--depth 8 ", "map.png", {1, 8}, {1, 8}},
        {{3, 8}, "--depth 16 ", "map.png", {3, 16}, {1, 16}},
        {{1, 16}, "", "map.bmp", {1, 16}, {0, 8}},
    };
    const Size size{70, 50};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source.channels << " channels of " << c.source.bits
                                          << " " << c.options << c.map_output);
        TempDir dir;
        // The source's grey is its first channel; the map is 65535 less it, at 16 bits.
        const DeepPicture source =
            with_depth(texture_of({c.source.channels, 16}, size), c.source.bits);
        const DeepPicture wide = with_depth(deep_copy(source), 16);
        const DeepPicture map = deep_picture({1, 16}, size, [&](int32_t x, int32_t y, int32_t) {
            return 65535 - sample_at(wide, x, y, 0);
        });
        write_file(dir.file("in.png"), png_file_of(source));
        write_file(dir.file("height.png"), png_file_of(map));
        tile_of(dir, c.options + "--blend cut --overlap-x 16 --overlap-y 12 " +
                         shell_quoted(dir.file("in.png")) + " " +
                         shell_quoted(dir.file("in-tile.png")) + " --also " +
                         shell_quoted(dir.file("height.png")) + " " +
                         shell_quoted(dir.file(c.map_output)));
        const auto source_tile = any_samples_of_file(dir.file("in-tile.png"));
        ASSERT_TRUE(source_tile.has_value());
        // A 24-bit tile is read back as 8-bit colour.
        EXPECT_EQ(source_tile->format().bits, c.source_tile.bits);
        if (c.map_tile.channels == 0) {
            EXPECT_EQ(read_file(dir.file(c.map_output)).substr(0, 2), "BM");
            continue;
        }
        const auto map_tile = any_samples_of_file(dir.file(c.map_output));
        ASSERT_TRUE(map_tile.has_value());
        ASSERT_EQ(map_tile->format().bits, c.map_tile.bits);
        if (c.map_tile.bits == 16) {
            ASSERT_EQ(map_tile->format(), c.map_tile);
        }
        ASSERT_EQ(map_tile->size(), source_tile->size());
        // Both at 16 bits: an 8-bit source's tile is within half a level of its 16-bit one.
        const double near = c.source_tile.bits == 16 ? 2 : 257;
        const double scale = c.source_tile.bits == 16 ? 1 : 257;
        const double map_scale = c.map_tile.bits == 16 ? 1 : 257;
        for (int32_t y = 0; y < map_tile->size().height; ++y) {
            for (int32_t x = 0; x < map_tile->size().width; ++x) {
                ASSERT_NEAR(map_scale * sample_at(*map_tile, x, y, 0),
                            65535 - scale * sample_at(*source_tile, x, y, 0), near * map_scale)
                    << x << ", " << y;
            }
        }
    }
}

// A 16-bit normal map's tile holds unit vectors at 16 bits, where two fields of normals far apart
// are blended across the bands.
TEST(TilomatCliDeep, ASixteenBitNormalMapsTileHoldsUnitVectors) {
    for (const std::string blend : {"linear", "cut"}) {
        TempDir dir;
        const Size size{70, 50};
        const DeepPicture normals =
            deep_picture({3, 16}, size, [&](int32_t x, int32_t y, int32_t c) {
                const double n[3] = {x < size.width / 2 ? -0.7 : 0.7,
                                     y < size.height / 2 ? -0.7 : 0.7, 0.15};
                const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                return static_cast<uint32_t>(std::lround((n[c] / l + 1) * 32767.5));
            });
        write_file(dir.file("in.png"), png_file_of(texture_of({3, 16}, size)));
        write_file(dir.file("normals.png"), png_file_of(normals));
        tile_of(dir, "--blend " + blend + " --overlap-x 30 --overlap-y 20 " +
                         shell_quoted(dir.file("in.png")) + " " + shell_quoted(dir.file("t.png")) +
                         " --also-normal " + shell_quoted(dir.file("normals.png")) + " " +
                         shell_quoted(dir.file("n.png")));
        const auto tile = samples_of_file(dir.file("n.png"));
        ASSERT_TRUE(tile.has_value());
        ASSERT_EQ(tile->format(), (DeepFormat{3, 16}));
        for (int32_t y = 0; y < tile->size().height; ++y) {
            for (int32_t x = 0; x < tile->size().width; ++x) {
                double sum = 0;
                for (int32_t c = 0; c < 3; ++c)
                    sum += std::pow(sample_at(*tile, x, y, c) / 32767.5 - 1, 2);
                ASSERT_NEAR(std::sqrt(sum), 1.0, 0.04) << blend << " at " << x << ", " << y;
            }
        }
    }
}

TEST(TilomatCliDeep, BadDepthsAndDamagedSourcesLeaveNoFile) {
    TempDir dir;
    std::string damaged = png_file_of(source_of({3, 16}, {30, 30}));
    damaged[damaged.size() - 20] ^= 0x55;
    write_file(dir.file("bad.png"), damaged);
    write_file(dir.file("in.png"), png_file_of(source_of({3, 16}, {30, 30})));
    struct Case {
        std::string args, message;
    };
    const std::string in = shell_quoted(dir.file("in.png")),
                      out = shell_quoted(dir.file("out.png"));
    const Case cases[] = {
        {"--depth 12 " + in + " " + out, "--depth: 8 или 16"},
        {"--depth " + in + " " + out, "--depth: 8 или 16"},
        {shell_quoted(dir.file("bad.png")) + " " + out, "Неверный формат"},
    };
    for (const Case& c : cases) {
        const CliRun run = run_cli(dir, c.args);
        EXPECT_EQ(run.status, 1) << c.args;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.png"))) << c.args;
    }
}

}  // namespace
}  // namespace tilomat
