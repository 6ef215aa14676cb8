#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tilomat::testing {

// The fields of a BMP file to build, as common tools write them unless a test says otherwise.
struct BmpSpec {
    int32_t width = 2;
    int32_t height = 2;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t info_size = 40;  // 108 and 124 for the later header versions
    bool masks = false;       // three masks after a 40-byte info header
    uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
    uint16_t planes = 1;
    std::optional<uint32_t> data_offset = {};  // default: right behind the headers
    std::optional<int64_t> pixel_bytes = {};   // default: the rows the size needs
};

// The byte at (x, y, channel) of the pixel pattern bmp_bytes writes: distinct nearby values.
uint8_t pattern_byte(int32_t x, int32_t y, int32_t byte);

// A whole BMP file. Pixel rows are bottom-up, padded with zeros, filled from pattern_byte.
std::string bmp_bytes(const BmpSpec& spec);

}  // namespace tilomat::testing
