// The BMP files that BmpImage does not read in place go to the picture decoders through the
// loader: each kind is built here from one 4 x 2 picture of palette colours, and must show it.

#include <gtest/gtest.h>

#include "images/bmp_image.h"
#include "images/image_loader.h"
#include "images/still_image.h"
#include "support/bmp_bytes.h"
#include "support/le_bytes.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::pixels_of;
using testing::put16;
using testing::put32;

// The picture as palette indices, top row first, and the palette as 0xRRGGBB.
constexpr int32_t kWidth = 4, kHeight = 2;
constexpr uint8_t kIndices[kHeight][kWidth] = {{1, 2, 3, 0}, {3, 3, 1, 2}};
const uint32_t kPalette[4] = {0x000000, 0xFF2010, 0x30C040, 0x5060F0};

// A 1-bit picture has the first two colours only: the index's low bit.
uint8_t index_at(uint16_t bits, int32_t x, int32_t y) {
    return bits == 1 ? kIndices[y][x] & 1 : kIndices[y][x];
}

std::vector<uint32_t> shown_picture(uint16_t bits) {
    std::vector<uint32_t> shown;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x)
            shown.push_back(kPalette[index_at(bits, x, y)]);
    }
    return shown;
}

// How one kind lays out its header and rows.
struct Kind {
    const char* what;
    uint32_t info_size = 40;
    uint16_t bits = 8;
    uint32_t compression = 0;
    bool top_down = false;
    uint32_t masks[4] = {};  // red, green, blue, alpha: for bit fields
};

void put_palette(std::string& s, const Kind& k) {
    if (k.bits > 8) return;
    for (uint32_t colour : kPalette) {
        s += {static_cast<char>(colour), static_cast<char>(colour >> 8),
              static_cast<char>(colour >> 16)};
        if (k.info_size != 12) s += '\0';
    }
}

// A pixel's colour through bit-field masks: each channel scaled to the mask's width.
uint32_t masked(uint32_t colour, const uint32_t masks[4]) {
    uint32_t value = 0;
    for (int c = 0; c < 4; ++c) {
        const uint32_t mask = masks[c];
        if (mask == 0) continue;
        const uint32_t channel = c == 3 ? 0xFF : (colour >> (16 - 8 * c)) & 0xFF;
        const int shift = __builtin_ctz(mask), width = __builtin_popcount(mask);
        value |= (channel >> (8 - width)) << shift;
    }
    return value;
}

std::string row_bytes(const Kind& k, int32_t y) {
    uint8_t indices[kWidth];
    for (int32_t x = 0; x < kWidth; ++x)
        indices[x] = index_at(k.bits, x, y);
    std::string row;
    if (k.compression == 1 || k.compression == 2) {  // runs of one pixel, then end of line
        for (int32_t x = 0; x < kWidth; ++x)
            row += {'\1', static_cast<char>(k.compression == 2 ? indices[x] * 0x11 : indices[x])};
        return row + std::string("\0\0", 2);
    }
    if (k.bits <= 8) {
        uint32_t bits = 0;
        int used = 0;
        for (int32_t x = 0; x < kWidth; ++x) {
            bits = bits << k.bits | indices[x];
            used += k.bits;
            if (used % 8 == 0) row += static_cast<char>(bits), bits = 0;
        }
        if (used % 8 != 0) row += static_cast<char>(bits << (8 - used % 8));
    } else {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t colour = kPalette[indices[x]];
            const uint32_t value = k.compression == 3 ? masked(colour, k.masks) : colour;
            for (int b = 0; b < k.bits / 8; ++b)
                row += static_cast<char>(value >> (8 * b));
        }
    }
    row.resize((row.size() + 3) & ~size_t{3}, '\0');
    return row;
}

std::string bmp_of(const Kind& k) {
    std::string info;
    put32(info, k.info_size);
    if (k.info_size == 12) {
        put16(info, kWidth);
        put16(info, kHeight);
        put16(info, 1);
        put16(info, k.bits);
    } else {
        put32(info, kWidth);
        put32(info, static_cast<uint32_t>(k.top_down ? -kHeight : kHeight));
        put16(info, 1);
        put16(info, k.bits);
        put32(info, k.compression);
        for (int i = 0; i < 3; ++i)
            put32(info, 0);                // image size, resolution
        put32(info, k.bits <= 8 ? 4 : 0);  // colours used
        put32(info, 0);
        if (k.compression == 3) {
            for (int c = 0; c < (k.info_size > 40 ? 4 : 3); ++c)
                put32(info, k.masks[c]);
        }
        info.resize(std::max<size_t>(info.size(), k.info_size), '\0');
    }
    put_palette(info, k);
    std::string rows;
    for (int32_t r = 0; r < kHeight; ++r)
        rows += row_bytes(k, k.top_down ? r : kHeight - 1 - r);
    if (k.compression == 1 || k.compression == 2) rows += std::string("\0\1", 2);
    std::string file = "BM";
    put32(file, static_cast<uint32_t>(14 + info.size() + rows.size()));
    put32(file, 0);
    put32(file, static_cast<uint32_t>(14 + info.size()));
    return file + info + rows;
}

// The kinds BmpImage leaves to the picture decoders.
const Kind kKinds[] = {
    {.what = "1-bit palette", .bits = 1},
    {.what = "4-bit palette", .bits = 4},
    {.what = "8-bit palette"},
    {.what = "8-bit run lengths", .compression = 1},
    {.what = "4-bit run lengths", .bits = 4, .compression = 2},
    {.what = "8-bit top-down", .top_down = true},
    {.what = "24-bit top-down", .bits = 24, .top_down = true},
    {.what = "OS/2 8-bit", .info_size = 12},
    {.what = "OS/2 24-bit", .info_size = 12, .bits = 24},
    {.what = "version 4 header, 8-bit", .info_size = 108},
    {.what = "version 5 header, 8-bit", .info_size = 124},
    {.what = "32-bit", .bits = 32},
    {.what = "32-bit bit fields",
     .bits = 32,
     .compression = 3,
     .masks = {0xFF0000, 0xFF00, 0xFF, 0}},
    {.what = "32-bit bit fields in another order",
     .bits = 32,
     .compression = 3,
     .masks = {0xFF, 0xFF000000, 0xFF00, 0}},
    {.what = "32-bit bit fields in another order, top-down",
     .bits = 32,
     .compression = 3,
     .top_down = true,
     .masks = {0xFF00, 0xFF, 0xFF000000, 0}},
    {.what = "32-bit bit fields in another order with an opaque alpha",
     .info_size = 124,
     .bits = 32,
     .compression = 3,
     .masks = {0xFF000000, 0xFF0000, 0xFF, 0xFF00}},
    {.what = "16-bit 4-4-4 bit fields",
     .bits = 16,
     .compression = 3,
     .masks = {0x0F00, 0x00F0, 0x000F, 0}},
};

class BmpKinds : public ::testing::Test {
  protected:
    BmpKinds() { resolver.init(false); }

    LoadedSource load(const std::string& bytes) {
        const std::string path = dir.file("picture.bmp");
        testing::write_file(path, bytes);
        return load_image(resolver, path);
    }

    testing::TempDir dir;
    UrlResolver resolver;
};

TEST_F(BmpKinds, KindsBmpImageLeavesShowTheirPicture) {
    for (const Kind& k : kKinds) {
        std::vector<uint32_t> shown = shown_picture(k.bits);
        if (k.compression == 3 && k.bits == 16) {  // 4 bits per channel, widened as n * 16
            for (uint32_t& pixel : shown)
                pixel &= 0xF0F0F0;
        }
        LoadedSource loaded;
        ASSERT_EQ(testing::thrown_by([&] { loaded = load(bmp_of(k)); }), testing::Thrown{})
            << k.what;
        ASSERT_NE(dynamic_cast<StillImage*>(loaded.image.get()), nullptr) << k.what;
        EXPECT_EQ(loaded.image->get_size(), (Size{kWidth, kHeight})) << k.what;
        EXPECT_EQ(pixels_of(*loaded.image), shown) << k.what;
    }
}

// A file one byte short of its pixels is damaged, whatever its kind: refused, never shown with
// a pixel made up or with its rows read out of step. (Run-length files end with an end-of-line
// and an end-of-picture code behind their last pixel.)
TEST_F(BmpKinds, KindsCutShortOfTheirPixelsAreRefused) {
    std::vector<std::pair<std::string, std::string>> cuts;
    for (const Kind& k : kKinds) {
        const std::string whole = bmp_of(k);
        const bool runs = k.compression == 1 || k.compression == 2;
        cuts.emplace_back(k.what, whole.substr(0, whole.size() - (runs ? 5 : 1)));
    }
    // The kinds read in place, with rows of 15 and 6 bytes padded to 16 and 8.
    for (const testing::BmpSpec& spec : {testing::BmpSpec{.width = 5, .height = 3},
                                         testing::BmpSpec{.width = 3, .height = 2, .bits = 16}}) {
        const std::string whole = testing::bmp_bytes(spec);
        cuts.emplace_back(std::to_string(spec.bits) + "-bit in place",
                          whole.substr(0, whole.size() - 1));
    }
    const std::string path = dir.file("picture.bmp");
    for (const auto& [what, cut] : cuts) {
        EXPECT_EQ(testing::thrown_by([&] { load(cut); }),
                  testing::error("Не удалось установить тип файла:\n\n" + path, "IMGLD"))
            << what;
        GlobalMemory memory;
        testing::fill_memory(memory, cut);
        EXPECT_EQ(testing::thrown_by([&] { StillImage image(memory); }),
                  testing::error("Неверный формат", "IMG"))
            << what;
    }
}

// 32-bit pixels with an alpha mask: translucent ones are laid over white.
TEST_F(BmpKinds, AlphaIsLaidOverWhite) {
    std::string file = bmp_of({.what = "32-bit alpha",
                               .info_size = 108,
                               .bits = 32,
                               .compression = 3,
                               .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}});
    file[file.size() - 1] = '\0';    // the last pixel of the top row: transparent
    file[file.size() - 5] = '\x80';  // the one before it: half
    const LoadedSource loaded = load(file);
    const std::vector<uint32_t> pixels = pixels_of(*loaded.image);
    EXPECT_EQ(pixels[3], 0xFFFFFFu);
    EXPECT_EQ(pixels[2], 0xA7AFF7u);  // 0x5060F0 at 128 / 255 over white
}

// 32-bit fields of any width are scaled to 8 bits and rounded: n of a field whose largest value
// is m shows as (255 n + m / 2) / m; a field's bits need not be whole bytes.
TEST_F(BmpKinds, BitFieldsOfAnyWidthAreScaledToEightBits) {
    const struct {
        const char* what;
        uint32_t masks[4];
        uint32_t pixel;
        uint32_t shown;
    } cases[] = {
        {"10-10-10", {0x3FF00000, 0xFFC00, 0x3FF, 0}, 1023u << 20 | 512u << 10 | 3u, 0xFF8001},
        {"3-3-3 in the low bits", {0x7, 0x38, 0x1C0, 0}, 7u | 3u << 3 | 1u << 6, 0xFF6D24},
        {"one-bit alpha, half the pixels clear",
         {0xFF, 0xFF00, 0xFF0000, 0x1000000},
         0x00102030,
         0xFFFFFF},
        {"16-bit green, 8-bit red and blue", {0xFF000000, 0xFFFF00, 0xFF, 0}, 0x80FFFF00, 0x80FF00},
    };
    for (const auto& c : cases) {
        std::string file = "BM";
        put32(file, 14 + 124 + 4);
        put32(file, 0);
        put32(file, 14 + 124);
        put32(file, 124);
        put32(file, 1);  // width
        put32(file, 1);  // height
        put16(file, 1);
        put16(file, 32);
        put32(file, 3);
        file.resize(14 + 40, '\0');
        for (uint32_t mask : c.masks)
            put32(file, mask);
        file.resize(14 + 124, '\0');
        put32(file, c.pixel);
        EXPECT_EQ(pixels_of(*load(file).image), std::vector<uint32_t>{c.shown}) << c.what;
    }
}

// Files BmpImage reads in place keep doing so, byte for byte; a BMP no reader takes is of no
// known type, as before.
TEST_F(BmpKinds, TheInPlaceKindsStayAndUnreadableOnesAreOfNoType) {
    for (const testing::BmpSpec& spec : {testing::BmpSpec{.width = 5, .height = 3},
                                         testing::BmpSpec{.width = 3, .height = 2, .bits = 16},
                                         testing::BmpSpec{.width = 3,
                                         .height = 2,
                                         .bits = 16,
                                         .compression = 3,
                                         .masks = true,
                                         .red_mask = 0xF800,
                                         .green_mask = 0x07E0,
                                         .blue_mask = 0x1F}}) {
        EXPECT_NE(dynamic_cast<BmpImage*>(load(testing::bmp_bytes(spec)).image.get()), nullptr);
    }
    const std::pair<const char*, std::string> unreadable[] = {
        {"8-8-0 bit fields",
         bmp_of({.what = "", .bits = 16, .compression = 3, .masks = {0xFF00, 0x00FF, 0, 0}})},
        {"rows cut short", bmp_of({.what = ""}).substr(0, 74)},
        {"13 bits per pixel", bmp_of({.what = "", .bits = 13})},
        {"32-bit bit fields cut short",
         bmp_of({.what = "", .bits = 32, .compression = 3, .masks = {0xFF, 0xFF00, 0xFF0000, 0}})
             .substr(0, 14 + 40 + 12 + 31)},
    };
    const std::string path = dir.file("picture.bmp");
    for (const auto& [what, bytes] : unreadable) {
        EXPECT_EQ(testing::thrown_by([&] { load(bytes); }),
                  testing::error("Не удалось установить тип файла:\n\n" + path, "IMGLD"))
            << what;
    }
}

}  // namespace
}  // namespace tilomat
