#pragma once

#include "raster/deep_picture.h"

namespace tilomat {

// The smoothing resample of a picture kept at its own depth and channels to another size, by the
// same plans as the 24-bit one (area averaging where an axis shrinks, linear interpolation where
// it grows, each axis in fixed point and cut to whole samples). Colour is weighed by alpha where
// the picture has it, so that colour under transparent pixels does not show. Bands of rows are
// made side by side.
DeepPicture resample_deep(const DeepPicture& source, Size to);
// The same into a picture of the source's format, at its size.
void resample_deep(const DeepPicture& source, DeepPicture& out);

}  // namespace tilomat
