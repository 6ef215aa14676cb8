#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "container/container_writer.h"

namespace tilomat::tools {

// The 28-byte picture record of an "IMAGE" chunk. Plain numbers, so that tests can write values
// a reader must refuse.
struct ImageRecord {
    uint8_t pixel_format = 0;  // 0 Rgb24, 1 Rgb565, 2 Rgb555
    int32_t width = 0;
    int32_t height = 0;
    int32_t frame_count = 0;
    uint8_t compression = 0;       // 0 raw rows, 1 system codec, 2 own frame coder
    uint32_t codec = 0;            // four-character code, first character in the low byte
    uint8_t mask_coding = 0;       // 2: masks run-length coded
    uint8_t transparency = 0;      // 0 opaque, 1 key colour, 2 mask
    int32_t frame_rate = 0xF0000;  // 16.16 frames per second
};

// One frame's chunks, written in the order "VC", "VM", "VI", "V".
struct Frame {
    std::optional<Bytes> key_color;  // "VC": 1 to 4 bytes, least significant first
    std::optional<Bytes> mask;       // "VM"
    std::optional<uint8_t> info;     // "VI": bit 0 set for a frame that is not a key frame
    Bytes data;                      // "V"
};

Bytes record_bytes(const ImageRecord& record);
void add_frame(ContainerWriter& writer, const Frame& frame);
// A picture container: the "IMAGE" chunk, then every frame's chunks, all inline.
Bytes image_container(const ImageRecord& record, const std::vector<Frame>& frames);

// A four-character code from its text, first character in the low byte.
uint32_t fourcc(std::string_view code);

}  // namespace tilomat::tools
