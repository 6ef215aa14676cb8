#pragma once

#include <string>

#include "cli/cli_options.h"

namespace tilomat {

// Why a tile named on the command line must not be written, or empty. A tile is a PNG file when
// its name ends in .png and a BMP file otherwise, so a name that ends as another picture's does
// (photo.jpg, scan.tif, clip.avi) is refused: the file would be a BMP under a name that says
// otherwise, and such a name is most often a second source whose --output-dir was forgotten, a
// picture that would be lost.
std::string output_refusal(const CliOptions& o);

}  // namespace tilomat
