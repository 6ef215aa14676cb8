#pragma once

#include <functional>

#include "raster/surface.h"
#include "streams/memory_object.h"

namespace tilomat {

// Makes the target a lossless 24-bit PNG file of the picture: rows filtered as PNG allows, the
// filter of each row chosen by the usual rule, then compressed by libdeflate. The target (an open
// file, an allocated block) ends up exactly as long as the file.
// rows_done, when given, is told every so often how many rows are filtered; it may throw to stop
// the writing.
using PngRowsDone = std::function<void(int32_t rows)>;
void write_png(MemoryObject& target, Surface& picture, const PngRowsDone& rows_done = {});

}  // namespace tilomat
