#pragma once

#include "raster/surface.h"
#include "streams/memory_object.h"

namespace tilomat {

// Makes the target a lossless 24-bit PNG file of the picture: rows filtered as PNG allows, the
// filter of each row chosen by the usual rule, then compressed straight from the picture's rows:
// by libdeflate in one piece, or by zlib in parts of a few megabytes side by side on the band
// threads. The target (an
// open file, an allocated block) ends up exactly as long as the file.
void write_png(MemoryObject& target, Surface& picture);

}  // namespace tilomat
