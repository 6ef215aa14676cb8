#pragma once

#include <string>

#include "images/image.h"

namespace tilomat {

// Saves the picture as a 24-bit PNG file when the name ends in ".png" (any letter case), else
// as a 24-bit BMP file. The file is written beside the target under a
// temporary name and renamed over it only when complete, so a failed save leaves whatever had
// the name as it was. A target that is open without sharing (the current source) is refused
// with the open error, like any file that cannot be replaced.
void save_tile(const std::string& file_name, Image& picture);

}  // namespace tilomat
