#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "images/picture_head.h"
#include "tile/tile_blend.h"

namespace tilomat {

// The head of the named source (any name the image loader takes), read without decoding it: a
// picture file's from its header, an AVI file's or a metafile picture's from the image opened on
// it; a literal name is a file's path only. None when the source cannot be opened or read so;
// its load then tells why.
std::optional<PictureHead> read_source_head(const std::string& name, bool literal = false);

// The most memory that making the tile of a source with this head holds at once, in bytes: the
// stored and the decoded source, and beside them first the decoding, then the scaled and evened
// copies, the blend's own arrays and what the writing holds (a PNG file is made whole in memory).
// With keeps_depth, a source whose head tells its own pixel bytes is tiled at that depth (a
// linear PNG tile): its picture, resampled copy and tile take those bytes a pixel.
int64_t tile_working_set(const PictureHead& head, const TileParameters& p, bool png_output,
                         bool keeps_depth = false);

}  // namespace tilomat
