#pragma once

#include <functional>

#include "raster/deep_picture.h"
#include "raster/surface.h"
#include "streams/memory_object.h"

namespace tilomat {

// Told how many of the picture's rows are in the file so far; it may throw to stop the writing.
using PngRowsDone = std::function<void(int32_t rows)>;

// Makes the target a lossless 24-bit PNG file of the picture: rows filtered as PNG allows, the
// filter of each row chosen by the usual rule, then compressed straight from the picture's rows:
// by libdeflate in one piece, or by zlib in parts of a few megabytes side by side on the band
// threads. The target (an open file, an allocated block) ends up exactly as long as the file.
// rows_done, when given, is told on the calling thread every so often.
void write_png(MemoryObject& target, Surface& picture, const PngRowsDone& rows_done = {});

// The same for a picture kept at its own depth: a PNG file of its depth and channels (grey,
// grey and alpha, colour, colour and alpha; 8 or 16 bits).
void write_png(MemoryObject& target, const DeepPicture& picture, const PngRowsDone& rows_done = {});

}  // namespace tilomat
