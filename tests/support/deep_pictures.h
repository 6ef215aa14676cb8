#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "raster/deep_picture.h"

namespace tilomat::testing {

// A picture of the format whose sample c at (x, y), top row first, is sample(x, y, c).
DeepPicture deep_picture(DeepFormat format, Size size,
                         const std::function<uint32_t(int32_t x, int32_t y, int32_t c)>& sample);

// Sample c of pixel (x, y), top row first.
uint32_t sample_at(const DeepPicture& picture, int32_t x, int32_t y, int32_t c);

// The pieces of a PNG file: a big-endian word, a chunk with its length and checksum, and a zlib
// stream (at the best level, as other encoders make them).
std::string be32(uint32_t v);
std::string png_chunk(const char* type, const std::string& data);
std::string zlib_of(std::string raw);

// A PNG file of the picture at its depth and channels, made here byte by byte (rows unfiltered,
// one IDAT chunk), not by the program's writer.
std::string png_file_of(const DeepPicture& picture);

}  // namespace tilomat::testing
