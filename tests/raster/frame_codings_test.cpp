/*
 * Checks the two decoders for stored frames: palette frames turned into pixel rows, and run-length
 * masks turned into rows of bits. Hand-written streams pin down the bit order, the padding and
 * what happens when a stream ends early. Random data then goes through the matching encoder and
 * back. The valid streams reach the decoders through two helpers that give the output buffer a
 * tail of 0xEE bytes, check its last byte after decoding and return the rows alone, padding
 * included.
 */
#include "raster/frame_codings.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codings/frame_encoders.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using enum PixelFormat;
using testing::error;
using testing::thrown_by;
using tools::encode_indexed;
using tools::encode_mask;

using Bytes = std::vector<uint8_t>;

// Decodes a frame into rows of stride(format, width) bytes. The buffer starts out as 0xEE, so
// padding that the decoder leaves alone can still be told from written zeros in the result.
Bytes unpack(PixelFormat format, const Bytes& data, int32_t width, int32_t rows) {
    const int32_t row = stride(format, width);
    Bytes out(static_cast<size_t>(row * rows) + 4, 0xEE);
    unpack_indexed(format, out.data(), width, row, rows, data.data(),
                   static_cast<int32_t>(data.size()));
    EXPECT_EQ(out[out.size() - 1], 0xEE);  // nothing past the last row
    out.resize(static_cast<size_t>(row * rows));
    return out;
}

// ---- palette frames --------------------------------------------------------------------------

TEST(UnpackIndexed, SmallFramesInEachFormat) {
    // The first byte is the bits per index, the next four the palette size, low byte first, then
    // come the 16-bit palette words and the indices. Indices are taken from the low bits up: 0x06
    // gives 0, 1, 1, 0, so black, white, white, black.
    const Bytes two_colours = {0x01, 0x02, 0, 0, 0, 0x00, 0x00, 0xFF, 0xFF, 0x06};
    EXPECT_EQ(unpack(Rgb565, two_colours, 4, 1), (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
    EXPECT_EQ(unpack(Rgb24, two_colours, 4, 1),
              (Bytes{0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}));

    // Three entries, red, green and blue as 565 words, with two bits per index. 0x24 read from the
    // low end gives 0, 1, 2, 0, so red comes again at the end. In 24-bit output the blue byte
    // comes first, which makes red 0, 0, 0xFF.
    const Bytes three = {0x02, 0x03, 0, 0, 0, 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x24, 0x00};
    EXPECT_EQ(unpack(Rgb565, three, 4, 1), (Bytes{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x00, 0xF8}));
    EXPECT_EQ(unpack(Rgb24, three, 4, 1), (Bytes{0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0xFF}));
    EXPECT_EQ(unpack(Rgb555, three, 4, 1), (Bytes{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x00, 0x7C}));
    // Green 0b100000 expands by its top two bits: 0x82, where the row converter gives 0x84.
    const Bytes green = {0x01, 0x01, 0, 0, 0, 0x00, 0x04, 0, 0};
    EXPECT_EQ(unpack(Rgb24, green, 1, 1), (Bytes{0, 0x82, 0, 0xEE}));  // padding untouched
}

TEST(UnpackIndexed, IndicesRunOnAcrossRowsAndMissingOnesAreEntryZero) {
    // Width 86, one bit per index, 16 rows: exactly 1376 bits with no padding at row ends.
    std::mt19937 random(3);
    std::vector<uint32_t> indices(86 * 16);
    for (auto& i : indices)
        i = static_cast<uint32_t>(random()) & 1;
    const Bytes frame = encode_indexed(1, {0x0000, 0xFFFF}, indices);
    // Five bytes of header, two palette words, and 1376 / 8 = 172 bytes of indices.
    ASSERT_EQ(frame.size(), 5u + 4u + 172u);
    const Bytes words = unpack(Rgb565, frame, 86, 16);
    for (size_t p = 0; p < indices.size(); ++p) {
        // A row of 86 two-byte pixels takes 172 bytes, already a multiple of four. The low byte of
        // a pixel is enough to compare, since the two palette words are 0x0000 and 0xFFFF.
        const size_t at = (p / 86) * 172 + (p % 86) * 2;
        ASSERT_EQ(words[at], indices[p] ? 0xFF : 0x00) << p;
    }

    // Four pixels of two bits wanted, one byte of indices given: the last ones read as 0.
    const Bytes short_stream = {0x02, 0x04, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 0x1B};
    // 0x1B read from the low bits gives indices 3, 2, 1, 0 and so the words 4, 3, 2, 1. The row is
    // eight pixels wide, and its other four pixels take the word of entry 0, which is 1.
    const Bytes out = unpack(Rgb565, short_stream, 8, 1);
    EXPECT_EQ(out, (Bytes{4, 0, 3, 0, 2, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
}

TEST(UnpackIndexed, RoundTripsForEveryIndexWidth) {
    std::mt19937 random(11);
    for (int32_t k = 1; k <= 16; ++k) {
        // From k = 9 on the palette stops at 300 entries and is smaller than the index range. The
        // indices are drawn below n because one beyond the palette makes the decoder refuse the
        // frame.
        const uint32_t n = std::min<uint32_t>(1u << k, 300);
        std::vector<uint16_t> palette(n);
        for (auto& w : palette)
            w = static_cast<uint16_t>(static_cast<uint32_t>(random()));
        std::vector<uint32_t> indices(37 * 5);
        for (auto& i : indices)
            i = static_cast<uint32_t>(random()) % n;
        const Bytes out = unpack(Rgb565, encode_indexed(k, palette, indices), 37, 5);
        for (size_t p = 0; p < indices.size(); ++p) {
            // 37 pixels fill 74 bytes but the stride is 76, so the offset has to step over two
            // bytes of padding per row.
            const size_t at = (p / 37) * static_cast<size_t>(stride(Rgb565, 37)) + (p % 37) * 2;
            ASSERT_EQ(out[at] | out[at + 1] << 8, palette[indices[p]]) << "k=" << k << " " << p;
        }
    }
}

TEST(UnpackIndexed, RefusesFramesItCannotReadInside) {
    const auto bad = error("Данные неправильного формата", "BPP_DECMP");
    struct Case {
        const char* name;
        Bytes data;
    };
    // Each entry breaks one rule. Nine palette words would need 18 bytes after the header where
    // five are left. Four 0xFF bytes make the palette size -1. With two bits per index, 0xFF asks
    // for entry 3 of a palette of two. With an empty palette even index 0 has no entry to stand
    // for it.
    const Case cases[] = {
        {"shorter than 8 bytes", {0x01, 0x02, 0, 0, 0, 0, 0}},
        {"palette past the end", {0x01, 0x09, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x06}},
        {"negative palette size", {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x06}},
        {"index beyond the palette", {0x02, 0x02, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF}},
        {"no palette for the missing indices", {0x01, 0x00, 0, 0, 0, 0, 0, 0}},
        {"zero bits per index", {0x00, 0x01, 0, 0, 0, 0, 0, 0}},
        {"17 bits per index", {0x11, 0x01, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Bytes out(64);
        EXPECT_EQ(thrown_by([&] {
                      unpack_indexed(Rgb565, out.data(), 4, 8, 1, c.data.data(),
                                     static_cast<int32_t>(c.data.size()));
                  }),
                  bad)
            << c.name;
    }
    Bytes out(64);
    // This frame is well formed, so the pixel format is the one thing left to refuse, and it gives
    // an error of its own.
    const Bytes fine = {0x01, 0x02, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x06};
    EXPECT_EQ(thrown_by([&] {
                  unpack_indexed(static_cast<PixelFormat>(5), out.data(), 4, 8, 1, fine.data(), 10);
              }),
              error("Неверный формат", "BMP"));
}

// ---- masks -----------------------------------------------------------------------------------

Bytes mask(const Bytes& coded, int32_t width, int32_t rows) {
    // Mask rows are padded to four bytes: 16 pixels take 4 bytes, 40 take 8 and 100 take 16.
    const auto row = static_cast<int32_t>(mask_stride(width));
    Bytes out(static_cast<size_t>(row * rows) + 4, 0xEE);
    decode_mask(out.data(), width, row, rows, coded.data(), static_cast<int32_t>(coded.size()));
    EXPECT_EQ(out.back(), 0xEE);
    out.resize(static_cast<size_t>(row * rows));
    return out;
}

// The first `width` bits of each row, as 0 and 1.
std::vector<int> bits_of(const Bytes& rows, int32_t width, int32_t row) {
    std::vector<int> bits;
    // Pixel x sits in byte x / 8 at bit x % 8, lowest bit first.
    for (int32_t x = 0; x < width; ++x)
        bits.push_back((rows[static_cast<size_t>(row * mask_stride(width) + x / 8)] >> (x % 8)) &
                       1);
    return bits;
}

// Commands are nibbles, the low one of a byte first: 0x5B is opcode 11, eight ones, then opcode 5,
// eight zeros. In 0xA0 opcode 0 takes the next nibble as four literal bits, again from the low bit
// up.
TEST(DecodeMask, Commands) {
    EXPECT_EQ(mask({0x5B}, 16, 1), (Bytes{0xFF, 0x00, 0, 0}));  // 8 ones, 8 zeros
    EXPECT_EQ(bits_of(mask({0xA0}, 4, 1), 4, 0), (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(mask({0x39, 0x06, 0x00}, 100, 1), Bytes(16, 0));  // a run of 100 zeros
    // Opcode 15 is followed by its length less one, lowest nibble first, so 9 means ten ones. The
    // run carries on at the start of the second row, not in the padding of the first.
    const Bytes two_rows = mask({0x9F, 0x00, 0x00}, 5, 2);      // 10 ones over two rows
    EXPECT_EQ(bits_of(two_rows, 5, 0), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(bits_of(two_rows, 5, 1), (std::vector<int>{1, 1, 1, 1, 1}));
    // Opcode 3 announces literal bits: the nibbles 9 and 0 mean ten of them, and D, C and 1 hold
    // them as 1011, 0011 and 10.
    EXPECT_EQ(bits_of(mask({0x93, 0xD0, 0x1C}, 10, 1), 10, 0),
              (std::vector<int>{1, 0, 1, 1, 0, 0, 1, 1, 1, 0}));
    EXPECT_EQ(mask({}, 40, 3), Bytes(24, 0));  // an empty stream: all transparent
    // Fixed runs: 6, 8, 12, 16, 32 ones then the same of zeros (opcodes 10-14, 4-8).
    const Bytes runs = mask({0xBA, 0xDC, 0x4E, 0x65, 0x87}, 148, 1);
    std::vector<int> expected;
    for (int n : {6, 8, 12, 16, 32})
        expected.insert(expected.end(), n, 1);
    for (int n : {6, 8, 12, 16, 32})
        expected.insert(expected.end(), n, 0);
    EXPECT_EQ(bits_of(runs, 148, 0), expected);
}

// None of the widths is a multiple of eight, so each row ends inside a byte. The encoder gets the
// bits with no gaps between rows, while the decoder has to start each row at its stride.
TEST(DecodeMask, RoundTrips) {
    std::mt19937 random(5);
    for (int32_t width : {1, 7, 31, 33, 110}) {
        const int32_t rows = 9;
        std::vector<bool> bits(static_cast<size_t>(width * rows));
        // Blobs: runs of random lengths, so both runs and literals occur.
        for (size_t i = 0; i < bits.size();) {
            const size_t run = 1 + static_cast<uint32_t>(random()) % 40;
            const bool bit = static_cast<uint32_t>(random()) & 1;
            for (size_t j = 0; j < run && i < bits.size(); ++j, ++i)
                bits[i] = bit;
        }
        const Bytes out = mask(encode_mask(bits), width, rows);
        for (int32_t y = 0; y < rows; ++y) {
            const std::vector<int> row = bits_of(out, width, y);
            for (int32_t x = 0; x < width; ++x) {
                ASSERT_EQ(row[static_cast<size_t>(x)], bits[static_cast<size_t>(y * width + x)])
                    << width << " " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace tilomat
