#include "display_test_support.h"

#include "support/avi_bytes.h"

namespace tilomat::testing {

uint32_t frame_colour(int32_t frame, bool top) {
    const auto level = static_cast<uint32_t>(40 + 50 * (frame % 4));
    return top ? (level << 16) | 0x0000F0 : (0xF0u << 8) | level;
}

Source::Source(int32_t width, int32_t height, int32_t frames, uint32_t rate) {
    AviSpec spec;
    spec.width = width;
    spec.height = height;
    spec.rate = rate;
    for (int32_t frame = 0; frame < frames; ++frame) {
        spec.frames.push_back({raw_rows(width, height, 24, [&](int32_t, int32_t y) {
            return frame_colour(frame, y < height / 2);
        })});
    }
    const std::string path = dir_.file("source.avi");
    write_file(path, avi_bytes(spec));
    resolver_.init(false);
    loaded_ = load_image(resolver_, path);
}

}  // namespace tilomat::testing
