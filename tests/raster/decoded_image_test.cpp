#include "raster/decoded_image.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/error_collector.h"
#include "images/avi_image.h"
#include "raster/frame_codings.h"
#include "raster/memory_surface.h"
#include "stored_frames.h"
#include "support/avi_bytes.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using enum PixelFormat;
using testing::error;
using testing::StoredFrames;
using testing::TempDir;
using testing::thrown_by;

// ---- Cinepak streams through the platform's decoder -----------------------------------------

constexpr int32_t kWidth = 32, kHeight = 24;

// A smooth picture that moves a little from frame to frame.
uint32_t moving(int32_t frame, int32_t x, int32_t y) {
    const auto r = static_cast<uint32_t>((x * 8 + frame * 4) & 0xFF);
    const auto g = static_cast<uint32_t>((y * 10) & 0xFF);
    const auto b = static_cast<uint32_t>(128 + frame);
    return r << 16 | g << 8 | b;
}

// Frames of the Cinepak stream as an image, through a real AVI file.
StoredFrames cinepak_source(int32_t count, int32_t key_interval) {
    const auto encoded = testing::cinepak_frames(kWidth, kHeight, count, key_interval, moving);
    std::vector<StoredFrames::Frame> frames;
    for (const auto& f : encoded)
        frames.push_back({f.bytes, f.key});
    StoredFrames source(Rgb24, kWidth, kHeight, Image::kSystemCodec, std::move(frames));
    source.codec_code = testing::fourcc("cvid");
    return source;
}

std::string frame_bytes(DecodedImage& image, int32_t frame) {
    image.SETNUM(frame);
    const uint8_t* p = image.lock();
    return {reinterpret_cast<const char*>(p), static_cast<size_t>(image.size())};
}

// Mean difference per channel between a decoded 24-bit frame and the picture it was made from.
double distance_from_picture(const std::string& rows, int32_t frame) {
    const int32_t row = stride(Rgb24, kWidth);
    double total = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t v = moving(frame, x, y);
            for (int c = 0; c < 3; ++c) {
                const auto got = static_cast<uint8_t>(
                    rows[static_cast<size_t>((kHeight - 1 - y) * row + 3 * x + c)]);
                total += std::abs(static_cast<int>(got) - static_cast<int>((v >> (8 * c)) & 0xFF));
            }
        }
    }
    return total / (kWidth * kHeight * 3);
}

TEST(DecodedImage, SequentialPlaybackDecodesOneFrameAStep) {
    StoredFrames source = cinepak_source(45, 0);
    ASSERT_EQ(source.frame_count(), 45);
    DecodedImage image(source, Rgb24);
    const auto decodes = [&](int32_t frame) {
        const int32_t before = source.locks;
        frame_bytes(image, frame);
        return source.locks - before;
    };
    EXPECT_EQ(decodes(10), 11);  // frames 0 to 10
    EXPECT_EQ(decodes(11), 1);
    EXPECT_EQ(decodes(11), 0);  // already decoded
    EXPECT_EQ(decodes(3), 4);   // back to the key frame, then 1, 2, 3
    EXPECT_EQ(source.unlocks, source.locks);
}

TEST(DecodedImage, RandomAccessGivesThePicturesOfPlayback) {
    StoredFrames source = cinepak_source(12, 5);  // key frames 0, 5, 10
    DecodedImage in_order(source, Rgb24);
    std::vector<std::string> played;
    for (int32_t f = 0; f < 12; ++f)
        played.push_back(frame_bytes(in_order, f));
    for (int32_t f = 0; f < 12; ++f) {
        EXPECT_LT(distance_from_picture(played[static_cast<size_t>(f)], f), 12.0) << f;
    }
    DecodedImage jumping(source, Rgb24);
    for (int32_t f : {7, 11, 2, 9, 0, 5, 4}) {
        const int32_t before = source.locks;
        EXPECT_EQ(frame_bytes(jumping, f), played[static_cast<size_t>(f)]) << f;
        if (f == 11) {
            EXPECT_EQ(source.locks - before, 2) << "from key frame 10";
        }
    }
}

TEST(DecodedImage, DeliversTheAskedFormat) {
    StoredFrames source = cinepak_source(2, 0);
    DecodedImage words(source, Rgb565);
    EXPECT_EQ(words.get_format(), Rgb565);
    EXPECT_EQ(words.size(), image_size(Rgb565, kWidth, kHeight));
    DecodedImage rgb(source, Rgb24);
    // The 5-6-5 picture is the 24-bit one with its low bits dropped, give or take a step.
    const std::string a = frame_bytes(words, 1), b = frame_bytes(rgb, 1);
    const uint32_t w = static_cast<uint8_t>(a[0]) | static_cast<uint8_t>(a[1]) << 8;
    EXPECT_NEAR(static_cast<int>((w & 31) << 3), static_cast<uint8_t>(b[0]), 8);
}

TEST(DecodedImage, AnUnknownCodecIsRefusedWhenTakenAsSource) {
    StoredFrames source(Rgb24, 8, 8, Image::kSystemCodec, {{"????", true}});
    source.codec_code = testing::fourcc("QQQQ");
    DecodedImage image;
    EXPECT_EQ(thrown_by([&] { image.set_source(source, Rgb24); }),
              error("Не найден подходящий декомпрессор", "VCM"));
    EXPECT_FALSE(image.valid());
    EXPECT_EQ(thrown_by([&] { image.lock(); }), error("Использование без инициализации", "DEIMG"));
    EXPECT_EQ(source.locks, 0);
}

TEST(DecodedImage, ADamagedFrameIsThrownAndForgotten) {
    testing::ShownBoxes boxes;
    StoredFrames source = cinepak_source(3, 0);
    DecodedImage image(source, Rgb24);
    const std::string first = frame_bytes(image, 0);
    const std::string good = source.frames()[1].bytes;
    source.frames()[1].bytes = std::string(good.size(), '\xFF');
    EXPECT_EQ(thrown_by([&] { frame_bytes(image, 1); }),
              error("Не удалось преобразовать изображкние", "VCM"));
    EXPECT_EQ(boxes.report(), std::vector<testing::Box>{});
    // The buffer may hold half a frame now, so frame 0 is decoded again, not served from it.
    source.frames()[1].bytes = good;
    const int32_t before = source.locks;
    EXPECT_EQ(frame_bytes(image, 0), first);
    EXPECT_EQ(source.locks - before, 1);
    EXPECT_EQ(source.unlocks, source.locks);
}

// ---- raw, palette and masked sources --------------------------------------------------------

TEST(DecodedImage, RawSourcesAreShownInPlace) {
    std::string rows(static_cast<size_t>(image_size(Rgb565, 3, 2)), '\x11');
    StoredFrames source(Rgb565, 3, 2, Image::kRaw, {{rows}});
    DecodedImage image(source, Rgb24);
    EXPECT_EQ(image.get_format(), Rgb565);  // raw frames keep their own format
    image.SETNUM(0);
    EXPECT_EQ(image.lock(), reinterpret_cast<uint8_t*>(source.frames()[0].bytes.data()));
    image.unlock();
    EXPECT_EQ(source.unlocks, 1);
}

// A palette frame of one bit per pixel: white where the picture's bit is set.
std::string palette_frame(const std::vector<int>& bits) {
    std::string f = {1, 2, 0, 0, 0, 0, 0, '\xFF', '\xFF'};
    uint8_t byte = 0;
    for (size_t i = 0; i < bits.size(); ++i) {
        if (bits[i]) byte = static_cast<uint8_t>(byte | 1 << (i % 8));
        if (i % 8 == 7 || i + 1 == bits.size()) {
            f += static_cast<char>(byte);
            byte = 0;
        }
    }
    return f;
}

// A white palette picture of one frame with a coded mask.
StoredFrames masked_white(int32_t width, int32_t height, std::string mask) {
    const std::string white =
        palette_frame(std::vector<int>(static_cast<size_t>(width * height), 1));
    StoredFrames source(Rgb24, width, height, Image::kOwnCoding, {{white, true, std::move(mask)}});
    source.transparency_kind = Image::kMasked;
    source.mask_kind = Image::kCodedMask;
    return source;
}

TEST(DecodedImage, MaskedFramesBecomeKeyColourPictures) {
    // 4 x 2 pixels, all white; the coded mask keeps the first two pixels of each row
    // (opcode 0 with literal 0b0011, then rows' padding bits, then the same again).
    StoredFrames source = masked_white(4, 2, "\x30\x30\x00");
    source.key_color = 0x000102;
    DecodedImage image(source, Rgb24);
    EXPECT_EQ(image.transparency(), Image::kKeyColor);
    EXPECT_EQ(image.mask_coding(), 1);
    EXPECT_TRUE(image.has_key_color());
    image.SETNUM(0);
    const uint8_t* p = image.lock();
    const uint8_t key[3] = {0x02, 0x01, 0x00};
    for (int32_t row = 0; row < 2; ++row) {
        const uint8_t* r = p + row * stride(Rgb24, 4);
        EXPECT_EQ(std::vector<uint8_t>(r, r + 6), std::vector<uint8_t>(6, 0xFF)) << row;
        EXPECT_EQ(std::vector<uint8_t>(r + 6, r + 12),
                  std::vector<uint8_t>({key[0], key[1], key[2], key[0], key[1], key[2]}))
            << row;
    }
    // A keyed copy leaves exactly the painted pixels out.
    MemorySurface target(Rgb24, 4, 2);
    std::fill_n(target.lock(), target.size(), uint8_t{0x40});
    target.blit(0, 0, image, 0, 0, -1, -1, true);
    const uint8_t* t = target.lock();
    EXPECT_EQ(t[0], 0xFF);
    EXPECT_EQ(t[6], 0x40);
}

TEST(DecodedImage, ACodedMaskIsReadNoFurtherThanItsOwnBytes) {
    // Opcode 15 wants a 16-bit run length, of which the one-byte mask holds only four bits; the
    // bytes behind it belong to something else and must read as zeros: a run of 4, not 65524.
    StoredFrames source = masked_white(16, 1, "\x3F\xFF\xFF");
    source.mask_length = 1;
    DecodedImage image(source, Rgb24);
    image.SETNUM(0);
    const uint8_t* mask = image.LOCK_MS();
    EXPECT_EQ(mask[0], 0x0F);
    EXPECT_EQ(mask[1], 0x00);
}

// The decoder's own errors decide; one another operation left in the collector does not.
TEST(DecodedImage, AnErrorPendingElsewhereDoesNotFailADecode) {
    testing::ShownBoxes boxes;
    error_collector().collect("Не удалось прочитать данные", "MEM");
    StoredFrames movie = cinepak_source(2, 0);
    DecodedImage decoded(movie, Rgb24);
    EXPECT_EQ(thrown_by([&] { frame_bytes(decoded, 1); }), testing::Thrown{});
    StoredFrames masked = masked_white(4, 2, "\x30\x30\x00");
    DecodedImage keyed(masked, Rgb24);
    keyed.SETNUM(0);
    EXPECT_EQ(thrown_by([&] { keyed.lock(); }), testing::Thrown{});
    EXPECT_EQ(boxes.report(),
              (std::vector<testing::Box>{{"Ошибка (MEM)", "Не удалось прочитать данные"}}));
}

}  // namespace
}  // namespace tilomat
