#pragma once

#include <cstdint>
#include <string>

namespace tilomat::bench {

constexpr int32_t kClipWidth = 640;
constexpr int32_t kClipHeight = 480;

// Writes a 640 x 480 Cinepak AVI of moving gradients, a key frame every 10 frames, at rate frames
// per second; returns its path in the temporary folder, unique to the process and to name.
std::string write_cinepak_clip(const std::string& name, int32_t frames, uint32_t rate);

}  // namespace tilomat::bench
