#pragma once

#include <cstdint>

#include "window/window.h"

namespace tilomat {

struct Application;

// Brings the dialog up to date after any change: opens the named source when none is open,
// makes the tile when it is out of date, opens or closes the preview, enables the buttons and
// writes both status lines.
void recompute(Application& app);

// Lets go of the source and everything made from it.
void release_source(Application& app);

// The main dialog's handler; user_data is the Application.
int32_t dialog_handler(Window& window, void* user_data, WindowEvent event, intptr_t arg);

// The browse and save buttons.
void browse_source(Application& app);
void save_tile(Application& app);

}  // namespace tilomat
