/*
 * Builds the Qt flags up from a customised title bar, adding one hint per style bit, so a button
 * whose bit is missing stays off.
 */
#include "window/window_flags.h"

#include "window/styles.h"

namespace tilomat {

Qt::WindowFlags top_level_flags(uint32_t style) {
    // Every bit of kWsCaption must be set; part of the mask still gives a frameless window.
    if ((style & kWsCaption) != kWsCaption) return Qt::Window | Qt::FramelessWindowHint;
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if ((style & kWsSysMenu) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((style & kWsMinimizeBox) != 0) flags |= Qt::WindowMinimizeButtonHint;
    if ((style & kWsMaximizeBox) != 0) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

}  // namespace tilomat
