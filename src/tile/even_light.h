#pragma once

#include <cstdint>

#include "raster/deep_picture.h"
#include "raster/surface.h"

namespace tilomat {

// The radius of the light's blur for a picture of width x height pixels when none is given: an
// eighth of its shorter side, at least 1. Of the sixth to the eighth that take out a light
// falling across the picture, the eighth leaves the least of it repeating with the tile.
int32_t default_light_radius(int32_t width, int32_t height);

// Evens out the large-scale light of a 24-bit picture into another of the same size. The light
// is the luminance blurred with a Gaussian whose standard deviation is radius pixels (0: the
// default radius), the picture mirrored at its edges; each pixel's three bytes are multiplied by
// one gain, the picture's mean luminance over the light there, so hues and the mean brightness
// stay, then rounded and clamped. Runs in bands on the cores, with the same bytes for any number
// of bands.
void even_light(Surface& to, Surface& from, int32_t radius);

// The same for a colour picture kept at its own depth (3 or 4 channels): its colour is evened
// alike, 16-bit samples in 16.16 fixed point as well, and its alpha is left as it is.
DeepPicture even_light(const DeepPicture& from, int32_t radius);

}  // namespace tilomat
