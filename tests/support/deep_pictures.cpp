/*
 * Makes pictures with known samples of 8 or 16 bits and writes them as PNG files in memory.
 * deep_picture fills a picture from a function, sample_at reads one sample back at either depth,
 * and png_file_of turns the samples into rows, packs them with zlib_of and wraps them in chunks.
 */
#include "support/deep_pictures.h"

#include <gtest/gtest.h>

#include "foundation/deflate_library.h"
#include "foundation/zlib_library.h"

namespace tilomat::testing {

std::string be32(uint32_t v) {
    // The highest byte goes first, as PNG stores its integers: 258 becomes 0, 0, 1, 2.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string png_chunk(const char* type, const std::string& data) {
    const std::string body = type + data;
    // The length counts the data alone, while the checksum covers the type and the data.
    return be32(static_cast<uint32_t>(data.size())) + body +
           be32(ld::libdeflate_crc32(0, body.data(), body.size()));
}

std::string zlib_of(std::string raw) {
    z_stream z{};
    EXPECT_EQ(zl::deflateInit2_(&z, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                                static_cast<int>(sizeof z)),
              Z_OK);
    // The bound is asked for after the stream is set up, as it depends on those settings. It
    // leaves room for the single deflate call below to finish the stream.
    std::string packed(zl::deflateBound(&z, raw.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(zl::deflate(&z, Z_FINISH), Z_STREAM_END);
    // avail_out is the room left unused, so this cuts the string to the packed bytes.
    packed.resize(packed.size() - z.avail_out);
    zl::deflateEnd(&z);
    return packed;
}

DeepPicture deep_picture(DeepFormat format, Size size,
                         const std::function<uint32_t(int32_t x, int32_t y, int32_t c)>& sample) {
    DeepPicture picture(format, size);
    for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
            for (int32_t c = 0; c < format.channels; ++c) {
                // This index counts samples, not bytes. For x = 2, c = 1 and 3 channels it is 7,
                // which at 16 bits is byte 14 of the row.
                const size_t at = static_cast<size_t>(x) * format.channels + c;
                if (format.bits == 16) {
                    reinterpret_cast<uint16_t*>(picture.row(y))[at] =
                        static_cast<uint16_t>(sample(x, y, c));
                } else {
                    picture.row(y)[at] = static_cast<uint8_t>(sample(x, y, c));
                }
            }
        }
    }
    return picture;
}

uint32_t sample_at(const DeepPicture& picture, int32_t x, int32_t y, int32_t c) {
    const size_t at = static_cast<size_t>(x) * picture.format().channels + c;
    if (picture.format().bits == 16) return reinterpret_cast<const uint16_t*>(picture.row(y))[at];
    return picture.row(y)[at];
}

std::string png_file_of(const DeepPicture& picture) {
    const DeepFormat f = picture.format();
    const Size size = picture.size();
    std::string raw;
    for (int32_t y = 0; y < size.height; ++y) {
        // Each PNG row starts with its filter type; 0 means the samples are stored unfiltered.
        raw += '\0';
        for (int32_t x = 0; x < size.width; ++x) {
            for (int32_t c = 0; c < f.channels; ++c) {
                const uint32_t v = sample_at(picture, x, y, c);
                // 16-bit samples go high byte first, whatever the host's order: 0x1234 is written
                // as 0x12, 0x34.
                if (f.bits == 16) raw += static_cast<char>(v >> 8);
                raw += static_cast<char>(v);
            }
        }
    }
    // Indexed by channel count less one: grey, grey with alpha, RGB, RGB with alpha.
    static constexpr char kColourTypes[4] = {0, 4, 2, 6};
    const std::string header =
        be32(static_cast<uint32_t>(size.width)) + be32(static_cast<uint32_t>(size.height)) +
        std::string{static_cast<char>(f.bits), kColourTypes[f.channels - 1], 0, 0, 0};
    return std::string("\x89PNG\r\n\x1A\n", 8) + png_chunk("IHDR", header) +
           png_chunk("IDAT", zlib_of(std::move(raw))) + png_chunk("IEND", "");
}

}  // namespace tilomat::testing
