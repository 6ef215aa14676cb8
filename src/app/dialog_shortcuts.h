#pragma once

namespace tilomat {

struct Application;

// Ctrl+O browses for a source and Ctrl+S saves the tile, as the two buttons do, while the dialog
// is the active window.
void add_dialog_shortcuts(Application& app);

}  // namespace tilomat
