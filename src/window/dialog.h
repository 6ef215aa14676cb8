#pragma once

#include <cstdint>
#include <span>

#include "foundation/geometry.h"
#include "window/window.h"

class QFont;

namespace tilomat {

// One control of a dialog template. Rectangles are in dialog units: a quarter of the dialog
// font's average character width across, an eighth of its height down.
struct DialogItem {
    int32_t id;  // -1 for items the program never addresses
    ControlKind kind;
    const char* text;
    uint32_t style;  // kWsTabStop, kDigitsOnly, kAutoCheck, kCentredText
    Rect rect;
};

// A dialog as data: its window style (kWsVisible shows it at once), its client size in dialog
// units and its controls in tab order.
struct DialogTemplate {
    uint32_t style;
    Size size;
    std::span<const DialogItem> items;
};

// Pixels per 4 horizontal and per 8 vertical dialog units for a font.
Size dialog_base_units(const QFont& font);
Rect dialog_units_to_pixels(const Rect& rect, Size base_units);

}  // namespace tilomat
