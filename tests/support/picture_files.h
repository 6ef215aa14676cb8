#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tilomat::testing {

// A picture to encode: packed rows, top row first, in an FFmpeg pixel format (AVPixelFormat),
// with the palette of a palette format as 0xAARRGGBB.
struct PictureSpec {
    int format = 0;
    int32_t width = 1;
    int32_t height = 1;
    std::vector<uint8_t> rows;
    std::vector<uint32_t> palette;
};

// A whole picture file made by the named FFmpeg encoder ("png", "mjpeg", "libwebp", "tiff",
// "gif", "targa", "ppm", ...) with its options ("key=value:key=value"). An encoder that does not
// take the picture's format gets it converted to its first format.
std::string picture_file(const std::string& encoder, const PictureSpec& picture,
                         const std::string& options = {});

// The EXIF orientation (1 to 8) written into a JPEG file behind its start marker.
std::string with_exif_orientation(const std::string& jpeg, int orientation);

// The JPEG with other width and height fields in its frame header; its data are unchanged.
std::string with_jpeg_size(std::string jpeg, uint16_t width, uint16_t height);

}  // namespace tilomat::testing
