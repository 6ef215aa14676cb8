#pragma once

#include "raster/surface.h"
#include "streams/memory_object.h"

namespace tilomat {

// Makes the target a lossless 24-bit PNG file of the picture, through the FFmpeg libraries' PNG
// encoder. The target (an open file, an allocated block) ends up exactly as long as the file.
void write_png(MemoryObject& target, Surface& picture);

}  // namespace tilomat
