#include "tile/working_set.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include "container/container_writer.h"
#include "container/image_container.h"
#include "images/image.h"
#include "support/avi_bytes.h"
#include "support/bmp_bytes.h"
#include "support/deep_pictures.h"
#include "support/picture_files.h"
#include "support/test_support.h"
#include "tile/source_picture.h"

namespace tilomat {
namespace {

using testing::TempDir;
using tools::Bytes;

std::string text(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::string png_file(int32_t width, int32_t height) {
    testing::PictureSpec p{AV_PIX_FMT_RGB24, width, height, {}, {}};
    p.rows.assign(3 * static_cast<size_t>(width) * static_cast<size_t>(height), 0x5A);
    return testing::picture_file("png", p);
}

Bytes picture_container() {
    tools::ImageRecord record{0, 2, 1, 1, Image::kRaw, 0, 0, Image::kOpaque, 0xF0000};
    tools::Frame frame;
    frame.data = Bytes(8, 0x44);
    return tools::image_container(record, {frame});
}

Size loaded_size(const std::string& name) {
    SourcePicture source;
    source.load(name);
    source.make_tile_source();
    return source.image()->get_size();
}

// Every kind of source name gives, without decoding, the size its load gives.
TEST(ReadSourceHead, EveryKindOfSourceGivesTheSizeItLoadsAt) {
    TempDir dir;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        testing::write_file(dir.file(name), bytes);
        return dir.file(name);
    };
    testing::AviSpec avi;
    avi.width = 6;
    avi.height = 5;
    avi.frames = {{std::string(6 * 3 * 5 + 2 * 5, '\x10')}};
    tools::ContainerWriter pack;
    pack.add_inline("NOTES", Bytes{1, 2, 3}).add_reference("PIC", picture_container());
    const std::string names[] = {
        write("photo.png", png_file(41, 17)),
        write("wall.bmp", testing::bmp_bytes({.width = 9, .height = 7})),
        write("meta.img", text(picture_container())),
        write("pack.dat", text(pack.build())) + "\\\\PIC",
        write("clip.avi", testing::avi_bytes(avi)),
        "::TESTS#PICTURE",
    };
    for (const std::string& name : names) {
        const auto head = read_source_head(name);
        ASSERT_TRUE(head) << name;
        EXPECT_EQ(head->size, loaded_size(name)) << name;
    }
}

TEST(ReadSourceHead, WhatCannotBeOpenedOrReadGivesNone) {
    TempDir dir;
    testing::write_file(dir.file("notes.txt"), "not a picture");
    testing::write_file(dir.file("cut.png"), png_file(41, 17).substr(0, 20));
    testing::write_file(dir.file("empty.jpg"), "");
    // A header beyond the decoders' pixel limit: they refuse it before taking any memory.
    std::string huge = png_file(41, 17);
    huge.replace(16, 8, std::string("\0\0\x2E\xE0\0\0\x2E\xE0", 8));  // 12000 x 12000
    testing::write_file(dir.file("huge.png"), huge);
    for (const std::string& name :
         {dir.file("huge.png"), dir.file("missing.png"), dir.file("notes.txt"), dir.file("cut.png"),
          dir.file("empty.jpg"), dir.path(), dir.file("missing.avi"), std::string("::NO#SUCH")}) {
        EXPECT_EQ(read_source_head(name), std::nullopt) << name;
    }
}

const PictureHead kPhoto{{400, 300}, 8};

int64_t bytes_of(const TileParameters& p, bool png = false, const PictureHead& head = kPhoto) {
    return tile_working_set(head, p, png);
}

// Each step of a tile's making that holds memory of its own adds to the working set.
TEST(TileWorkingSet, EachStepThatHoldsMemoryAddsItsBytes) {
    const TileParameters own{400, 300, 20, 20};
    const int64_t source = 1200 * 300;  // rows of 400 pixels, a multiple of 4 bytes
    const int64_t decoding = 400 * 300 * 8;
    // The decoding is the most held beside the source while nothing else is.
    EXPECT_EQ(bytes_of(own) - bytes_of(own, false, {{400, 300}, 0}), decoding);

    // A PNG tile is made whole in memory, filtered and compressed there too.
    const int64_t tile = 1140 * 280;
    EXPECT_GE(bytes_of(own, true, {{400, 300}, 0}) - bytes_of(own, false, {{400, 300}, 0}),
              3 * tile);

    // A scaled source is a copy beside the source.
    TileParameters scaled{800, 600, 20, 20};
    EXPECT_GE(bytes_of(scaled, false, {{400, 300}, 0}) - bytes_of(own, false, {{400, 300}, 0}),
              2400 * 600);
    // Evened and then scaled, the evened copy too.
    scaled.equalize = true;
    EXPECT_GE(bytes_of(scaled, false, {{400, 300}, 0}),
              bytes_of({800, 600, 20, 20}, false, {{400, 300}, 0}) + source);

    // The cut's arrays, but only where it cuts.
    TileParameters cut = own;
    cut.blend = BlendMode::Cut;
    EXPECT_GT(bytes_of(cut, false, {{400, 300}, 0}),
              bytes_of(own, false, {{400, 300}, 0}) + 4 * 380 * 20);
    cut.X = cut.Y = 3;
    EXPECT_EQ(bytes_of(cut), bytes_of({400, 300, 3, 3}));
}

// The stored bytes are mapped while the source is read, and a decoder with frames of its own
// reads a copy of them.
TEST(TileWorkingSet, TheStoredBytesAreHeldAndCopiedForADecoder) {
    const TileParameters own{400, 300, 20, 20};
    constexpr int64_t kStored = 1 << 20;
    const PictureHead in_place{{400, 300}, 0, kStored}, decoded{{400, 300}, 8, kStored};
    EXPECT_EQ(bytes_of(own, false, in_place) - bytes_of(own, false, {{400, 300}, 0}), kStored);
    EXPECT_EQ(bytes_of(own, false, decoded) - bytes_of(own, false, {{400, 300}, 8}), 2 * kStored);

    // A file let go once its picture is decoded is not held beside the tile's making, which here
    // (a PNG tile) needs more than the file; one kept, as a BMP read in place is, is held.
    constexpr int64_t kSmallFile = 1 << 18;
    const PictureHead let_go{{400, 300}, 0, kSmallFile}, kept{{400, 300}, 0, kSmallFile, true};
    EXPECT_EQ(bytes_of(own, true, let_go), bytes_of(own, true, {{400, 300}, 0}));
    EXPECT_EQ(bytes_of(own, true, kept) - bytes_of(own, true, {{400, 300}, 0}), kSmallFile);
}

TEST(TileWorkingSet, GrowsWithTheSourceAndNeverFallsBelowItsBuffers) {
    for (const auto& [width, height] : {std::pair{10, 10}, {1000, 700}, {11000, 11000}}) {
        const TileParameters p{width, height, width / 2, height / 3, BlendMode::Cut};
        const int64_t pixels = int64_t{width} * height;
        const int64_t tile = int64_t{width - width / 2} * (height - height / 3);
        const int64_t bytes = bytes_of(p, true, {{width, height}, 8});
        // The source, its decoding, and (later) the tile and its file.
        EXPECT_GE(bytes, 3 * pixels + std::max(8 * pixels, 3 * 3 * tile)) << width;
        EXPECT_GT(bytes_of({2 * width, height, width / 2, height / 3, BlendMode::Cut}, true,
                           {{2 * width, height}, 8}),
                  bytes)
            << width;
    }
}

// A PNG header tells the bytes a pixel of a picture that a tile may keep at its own depth, and a
// source tiled so holds those bytes a pixel in its picture, its resampled copy and its tile.
TEST(TileWorkingSet, ASourceKeptAtItsOwnDepthCountsItsBytesAPixel) {
    TempDir dir;
    struct Case {
        DeepFormat format;
        int32_t own;
    };
    for (const Case c : {Case{{3, 16}, 6}, {{1, 16}, 2}, {{4, 8}, 4}, {{2, 16}, 4}, {{3, 8}, 0}}) {
        testing::write_file(dir.file("in.png"),
                            testing::png_file_of(testing::deep_picture(
                                c.format, {40, 30}, [](int32_t, int32_t, int32_t) { return 7u; })));
        const auto head = read_source_head(dir.file("in.png"));
        ASSERT_TRUE(head.has_value());
        EXPECT_EQ(head->own_pixel_bytes, c.own) << c.format.channels << "x" << c.format.bits;
    }
    const PictureHead deep{{400, 300}, 0, 0, false, 6};
    const TileParameters own{400, 300, 20, 20}, scaled{800, 600, 20, 20};
    for (const TileParameters& p : {own, scaled}) {
        const int64_t kept = tile_working_set(deep, p, true, true);
        const int64_t copy = p.W == 400 ? 0 : 6 * int64_t{p.W} * p.H;
        const int64_t tile = 6 * int64_t{p.W - p.X} * (p.H - p.Y);
        EXPECT_GE(kept, 6 * 400 * 300 + copy + 2 * tile) << p.W;
        // About twice the 24-bit tile's: every picture held is twice as deep (24-bit rows are
        // padded, these are not).
        EXPECT_GE(10 * (kept - (4 << 20)), 19 * (tile_working_set(deep, p, true) - (4 << 20)))
            << p.W;
    }
    // Not kept at its depth: a BMP tile, or a head that tells no depth of its own.
    EXPECT_EQ(tile_working_set(deep, own, false, true), tile_working_set(deep, own, false));
    EXPECT_EQ(tile_working_set(kPhoto, own, true, true), tile_working_set(kPhoto, own, true));
}

// A 16-bit TIFF, or a TGA or WebP picture with alpha, tiled at its own depth is counted at its
// own bytes a pixel as a PNG is, from its header, and with its decoder's frame and rows; one
// whose picture may yet turn out opaque 8-bit colour, no less than it takes in 24 bits.
TEST(TileWorkingSet, OtherKindsKeptAtTheirOwnDepthCountTheirBytesAPixel) {
    TempDir dir;
    struct Case {
        const char* encoder;
        const char* options;
        AVPixelFormat format;
        int32_t own;
    };
    for (const Case& c : {Case{"tiff", "", AV_PIX_FMT_RGB48LE, 6},
                          {"tiff", "", AV_PIX_FMT_RGBA, 4},
                          {"targa", "", AV_PIX_FMT_BGRA, 4},
                          {"libwebp", "lossless=1", AV_PIX_FMT_RGBA, 4}}) {
        SCOPED_TRACE(c.encoder);
        testing::PictureSpec spec{c.format, 400, 300, {}, {}};
        spec.rows.assign(static_cast<size_t>(c.own) * 400 * 300, 0x40);
        testing::write_file(dir.file("in.pic"), testing::picture_file(c.encoder, spec, c.options));
        const auto head = read_source_head(dir.file("in.pic"));
        ASSERT_TRUE(head.has_value());
        ASSERT_EQ(head->own_pixel_bytes, c.own);
        const TileParameters scaled{800, 600, 20, 20};
        const int64_t kept = tile_working_set(*head, scaled, true, true);
        const int64_t source = c.own * 400 * 300, copy = c.own * 800 * 600,
                      tile = c.own * 780 * 580;
        // The picture beside its decoder's frame and rows, then beside its copy and tile.
        EXPECT_GE(kept, head->stored_bytes + 3 * source);
        EXPECT_GE(kept, head->stored_bytes + source + copy + 2 * tile);
        EXPECT_GE(kept, tile_working_set(*head, scaled, true));
    }
}

}  // namespace
}  // namespace tilomat

namespace tilomat {
namespace {

// The cut of a source kept at its own depth holds its arrays beside the picture and the tile,
// before the file is made: with alpha, at least its bands weighed at 16 bits in 4 channels.
TEST(TileWorkingSet, ACutAtItsOwnDepthCountsItsArrays) {
    const PictureHead deep{{4000, 3000}, 0, 0, false, 8};
    TileParameters p{4000, 3000, 1500, 1200};
    const int64_t linear = tile_working_set(deep, p, true, true);
    p.blend = BlendMode::Cut;
    const int64_t cut = tile_working_set(deep, p, true, true);
    EXPECT_GE(cut - linear, 8 * int64_t{p.H} * p.X);
    // Bands under 4 pixels are only faded, with no arrays.
    p.X = p.Y = 3;
    EXPECT_EQ(tile_working_set(deep, p, true, true),
              tile_working_set(deep, {4000, 3000, 3, 3}, true, true));
}

}  // namespace
}  // namespace tilomat
