#pragma once

#include <string>

#include "raster/pixel_format.h"

namespace tilomat {

// What the GUI's start-up installs into the core: set_error_presenter(show_message_box) and
// set_screen_format_probe(probe_screen_format).

// One error box: application-modal, with the critical icon; returns when it is closed.
void show_message_box(const std::string& caption, const std::string& text);

// The primary screen's pixel format: Rgb565 for 16 bits, Rgb555 for 15, Rgb24 for any other.
PixelFormat probe_screen_format();
PixelFormat format_of_depth(int depth);

}  // namespace tilomat
