#pragma once

#include "images/image.h"
#include "raster/pixel_format.h"

namespace tilomat {

// The header that describes an image's current frame: raw rows in its format, or its
// compressed bytes together with their codec code.
void frame_dib_header(const Image& image, DibHeader& header);

}  // namespace tilomat
