#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tilomat::testing {

// One stored frame; empty bytes make a dropped frame (a chunk of length 0).
struct AviFrame {
    std::string bytes;
    bool key = true;
};

// An AVI file with one video stream, written chunk by chunk so that tests control every field.
struct AviSpec {
    int32_t width = 4;
    int32_t height = 4;  // negative: rows stored top-down
    uint16_t bits = 24;
    uint32_t compression = 0;  // 0 raw, 3 bit fields (masks below), or a four-character code
    uint32_t red_mask = 0xF800, green_mask = 0x07E0, blue_mask = 0x001F;
    uint32_t rate = 15;
    uint32_t scale = 1;
    std::vector<AviFrame> frames = {};
    bool with_index = true;
};

uint32_t fourcc(const char code[4]);

std::string avi_bytes(const AviSpec& spec);

// Raw bottom-up rows of a picture, 4-byte padded, from a function of (x, y) giving 0x00RRGGBB
// for 24 bits or the word for 16 bits.
template <typename Pixel>
std::string raw_rows(int32_t width, int32_t height, int32_t bits, Pixel pixel) {
    const int32_t bytes = bits / 8;
    const int32_t row = ((bytes * width + 3) / 4) * 4;
    std::string out(static_cast<size_t>(row * height), '\0');
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, y);
            for (int32_t b = 0; b < bytes; ++b) {
                out[static_cast<size_t>((height - 1 - y) * row + x * bytes + b)] =
                    static_cast<char>(v >> (8 * b));
            }
        }
    }
    return out;
}

// Frames encoded by the platform's Cinepak encoder from 24-bit pictures given by
// pixel(frame, x, y) -> 0x00RRGGBB; a key frame every key_interval frames (0: only the first).
std::vector<AviFrame> cinepak_frames(int32_t width, int32_t height, int32_t count,
                                     int32_t key_interval,
                                     uint32_t (*pixel)(int32_t frame, int32_t x, int32_t y));

}  // namespace tilomat::testing
