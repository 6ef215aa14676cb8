#include "app/application.h"

#include <utility>

#include "window/system_menu.h"

namespace tilomat {

Application::Application(std::string settings_file) : settings_path(std::move(settings_file)) {
    tiles.repaint_preview = [this] {
        preview_reduced.drop();
        preview_failed = false;
        if (preview_window.widget() != nullptr) preview_window.invalidate(nullptr, false);
    };
}

bool Application::save_on_exit() const {
    return (system_menu.get_item_state(save_on_exit_item) & kMenuChecked) != 0;
}

// In a finished run the dialog is gone by now. One still open goes first, while everything its
// handler lets go of is still there.
Application::~Application() {
    main_dialog.destroy();
}

}  // namespace tilomat
