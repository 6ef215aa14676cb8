/*
 * Builds small AVI and GIF files in a temporary directory and loads them through the real image
 * loader, so that display tests can tell from a pixel's colour which frame is shown. Both
 * constructors work in the same order: describe the frames, write the file, set up the resolver,
 * load.
 */
#include "display_test_support.h"

#include "images/gif_frames.h"
#include "support/avi_bytes.h"
#include "support/gif_bytes.h"

namespace tilomat::testing {

uint32_t frame_colour(int32_t frame, bool top) {
    // The level runs 40, 90, 140, 190 and starts again at frame 4. Frame 1 has level 0x5A: top
    // 0x5A00F0, bottom 0x00F05A.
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

uint32_t gif_colour(int32_t frame) {
    // The factor stays within 1 to 30, so no channel overflows: frame 29 gives 0xF0783C, and frame
    // 30 repeats frame 0.
    return 0x080402u * static_cast<uint32_t>(frame % 30 + 1);
}

GifSource::GifSource(int32_t width, int32_t height, const std::vector<int32_t>& delays, bool loops,
                     int32_t cut_in_frame)
    : path_(dir_.file("source.gif")) {
    std::vector<uint32_t> colours;
    std::vector<GifPicture> pictures;
    for (size_t i = 0; i < delays.size(); ++i) {
        colours.push_back(gif_colour(static_cast<int32_t>(i)));
        pictures.push_back(whole_screen(width, height, static_cast<uint8_t>(i), delays[i]));
    }
    std::string file = gif_bytes(width, height, colours, pictures, loops);
    if (cut_in_frame >= 0) {
        // The frame ends are found in the complete file, before it is shortened.
        const GifFrames frames = gif_frames(reinterpret_cast<const uint8_t*>(file.data()),
                                            static_cast<int32_t>(file.size()));
        file.resize(static_cast<size_t>(frames.frames[static_cast<size_t>(cut_in_frame)].end - 5));
    }
    write_file(path_, file);
    resolver_.init(false);
    loaded_ = load_image(resolver_, path_);
}

}  // namespace tilomat::testing
