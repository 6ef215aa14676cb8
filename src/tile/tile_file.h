#pragma once

#include <functional>
#include <string>

#include "images/image.h"
#include "streams/replace_file.h"

namespace tilomat {

// Told, on the calling thread, what share of a tile file is written (0 to 1) every so often
// while a long write goes on. It may throw to stop the writing: the error comes out of the write,
// which leaves no file.
using SaveProgress = std::function<void(double done)>;

// Writes the picture as a 24-bit PNG file when the name ends in ".png" (any letter case), else
// as a 24-bit BMP file. The file is written beside the target under a temporary name and
// renamed over it only when complete, so a failed save leaves whatever had the name as it was.
// A target that is open without sharing (the current source) is refused
// with the open error, like any file that cannot be replaced.
void write_tile_file(const std::string& file_name, Image& picture,
                     const SaveProgress& progress = {});

// Makes rows first to end - 1 of a 24-bit picture (in stored order, bottom row 0) into rows, the
// first of them, stride bytes apart. It may be called for several bands at once.
using MakeRows = std::function<void(int32_t first, int32_t end, uint8_t* rows, int32_t stride)>;

// Writes, the same way, a 24-bit picture of the given size that make draws band by band, asking
// for its rows from the top row down, a slice of several bands at a time. A BMP file is written
// as the slices are made, from one small buffer, with no picture of its own.
void write_tile_bands(const std::string& file_name, Size size, const MakeRows& make,
                      const SaveProgress& progress = {});
// Writes it so too, but leaves it pending beside its target, for several files put in place
// together.
PendingFile pending_tile_bands(const std::string& file_name, Size size, const MakeRows& make,
                               const SaveProgress& progress = {});

// The rows of a picture of the given size that those two ask make for at a time: a few rows for
// each band.
int32_t tile_slice_rows(Size size);

}  // namespace tilomat
