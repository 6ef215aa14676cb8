#pragma once

#include <cstdint>

#include "foundation/ffmpeg.h"

namespace tilomat {

// Whether a picture file ends before the bytes its own structure says its pixels are stored in:
// the data blocks of a GIF's first picture, the packets of a run-length TGA, the rows or the
// run-length codes of a BMP. FFmpeg's decoders of these make up the missing part of a picture cut
// short (with the background, a repeated pixel or rows read out of step), so such a file is
// refused before it gets there. The other formats' decoders refuse a file cut short themselves.
bool is_cut_short(AVCodecID format, const uint8_t* bytes, int32_t size);

}  // namespace tilomat
