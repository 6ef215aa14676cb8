#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tilomat {

// A 24-bit picture in memory: rows of 3 * width bytes (blue, green, red), bottom row first.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bytes;
    int32_t stride() const { return 3 * width; }
};

// The textures the blend is measured on, drawn here so that they may be shipped: stones in
// mortar, fallen leaves, wood planks, gravel, weathered rock, striped wood and bricks, each with
// fine detail over light that changes across the picture.
const std::vector<std::string>& texture_names();
Picture make_texture(const std::string& name, int32_t width, int32_t height);

}  // namespace tilomat
