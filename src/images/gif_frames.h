#pragma once

#include <cstdint>
#include <vector>

namespace tilomat {

// One frame of a GIF file as the decoder takes it: the bytes from the end of the previous
// picture's coded data (from the start of the file for the first) to the end of this one's, so
// the extensions in front of a picture come with it.
struct GifFrame {
    int32_t begin = 0;
    int32_t end = 0;
    int32_t delay = 0;  // in hundredths of a second, as the picture's control block says
};

struct GifFrames {
    // Only pictures whose coded data are all in the file: a file cut short keeps those before.
    std::vector<GifFrame> frames;
    // An application block ("NETSCAPE2.0" or "ANIMEXTS1.0") asks for the frames to repeat.
    bool loops = false;
    // The file ends inside a block, before the walk came to its trailer.
    bool cut_short = false;
};

// Whether the bytes begin as a GIF file does.
bool is_gif_file(const uint8_t* bytes, int32_t size);

// The frames of GIF data, found by walking its blocks without decoding them. The walk stops at
// the trailer, at a byte no block begins with, where the file ends, or after most frames.
GifFrames gif_frames(const uint8_t* bytes, int32_t size, int32_t most = INT32_MAX);

}  // namespace tilomat
