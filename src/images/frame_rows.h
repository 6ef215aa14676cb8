#pragma once

#include "foundation/ffmpeg.h"
#include "raster/memory_surface.h"

namespace tilomat {

// Fills the target with a picture an FFmpeg decoder gave, upright by its EXIF orientation, in 24
// bits the way other viewers show it: grey and palettes as colour, deep channels rounded to 8
// bits, transparency over white. The target keeps its block when it already has the size; the
// frame is let go. A frame the scaler cannot take raises "Неверный формат", tag "IMG".
void show_upright(AVFrame* frame, MemorySurface& target);

}  // namespace tilomat
