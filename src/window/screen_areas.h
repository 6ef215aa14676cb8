#pragma once

#include <optional>
#include <vector>

#include "foundation/geometry.h"

namespace tilomat {

// The part of each screen that windows may use (without panels and docks), in screen pixels.
std::vector<Rect> available_areas();

// The available area of the primary screen, the one windows are centred on.
Rect primary_available_area();

// Moved, keeping its size, so that it lies inside the area; its top left corner stays inside
// when it is larger.
Rect moved_inside(const Rect& outer, const Rect& area);

// The area a window's outer rectangle, stored in an earlier run, must be brought into on
// today's screens; none when it is within reach. It is within reach when, on one area, its top
// edge (the caption's) lies inside the area and a useful part of it shows: 100 × 50 pixels, or
// the whole window where it is smaller. Otherwise the area nearest to its centre is the one.
std::optional<Rect> area_to_reach(const Rect& outer, const std::vector<Rect>& areas);

}  // namespace tilomat
