/*
 * Encodes frames computed from a pixel formula as Cinepak, wraps them in AVI bytes and writes them
 * to a file for benchmarks to decode.
 */
#include "cinepak_clip.h"

#include <unistd.h>

#include <fstream>

#include "support/avi_bytes.h"

namespace tilomat::bench {

namespace {

uint32_t scene(int32_t frame, int32_t x, int32_t y) {
    // Red moves 3 pixels left per frame and wraps at 256: x = 250 in frame 2 gives 0.
    const auto r = static_cast<uint32_t>((x + 3 * frame) & 0xFF);
    const auto g = static_cast<uint32_t>((y + x / 3) & 0xFF);
    const auto b = static_cast<uint32_t>(((x ^ y) + frame) & 0xFF);
    return r << 16 | g << 8 | b;
}

}  // namespace

std::string write_cinepak_clip(const std::string& name, int32_t frames, uint32_t rate) {
    const std::string path = "/tmp/tilomat-" + name + "-" + std::to_string(getpid()) + ".avi";
    testing::AviSpec spec{.width = kClipWidth,
                          .height = kClipHeight,
                          .compression = testing::fourcc("cvid"),
                          .rate = rate};
    spec.frames = testing::cinepak_frames(kClipWidth, kClipHeight, frames, 10, scene);
    // The temporary stream closes when this statement ends, before the caller gets the path.
    std::ofstream(path, std::ios::binary) << testing::avi_bytes(spec);
    return path;
}

}  // namespace tilomat::bench
