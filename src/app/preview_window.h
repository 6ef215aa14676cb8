#pragma once

#include <cstdint>

#include "window/window.h"

namespace tilomat {

struct Application;

// The ids of the preview's own menu items, which it raises SystemCommand with.
enum class PreviewCommand : uint16_t { ZoomIn = 16, ZoomOut, ActualSize, CentreSeam, SeamMarks };

// Opens the preview at its remembered rectangle and state, behind the dialog.
void open_preview(Application& app);

// The preview's handler; user_data is the Application. It lays copies of the tile over the
// client area, zooms, moves and marks them as the user asks, and remembers where the window was
// when it goes.
int32_t preview_handler(Window& window, void* user_data, WindowEvent event, intptr_t arg);

}  // namespace tilomat
