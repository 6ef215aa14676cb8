#pragma once

#include <Qt>
#include <cstdint>

namespace tilomat {

// The flags of a top-level widget for a window style: a caption gives a title bar with the
// buttons the style asks for; without one the window is a bare popup.
Qt::WindowFlags top_level_flags(uint32_t style);

}  // namespace tilomat
