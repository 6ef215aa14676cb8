#include "app/preview_window.h"

#include "app/application.h"
#include "app/main_dialog_template.h"
#include "foundation/translation.h"
#include "window/paint_context.h"
#include "window/styles.h"

namespace tilomat {

namespace {

constexpr int32_t kPreviewIcon = 105;

// Draws the tile laid from the client origin over what is to be repainted.
void paint_tile(Window& window, Application& app) {
    if (!app.tiles.tile_valid) {
        // Nothing drawn: the window's own light-grey background shows.
        app.preview_painted = false;
        return;
    }
    PaintContext context;
    context.begin(window);
    context.tile(context.paint_rect(), app.tiles.tile_surface);
    app.preview_painted = true;
}

}  // namespace

void open_preview(Application& app) {
    Window& preview = app.preview_window;
    const Rect& r = app.preview_rect;
    preview.create(nullptr, Text::tr("Tilomat: Просмотр").c_str(), r.x, r.y, r.width, r.height,
                   kWsPopup | kWsOverlappedWindow, 0);
    preview.set_icon(kPreviewIcon);
    preview.add_handler(preview_handler, &app);
    preview.set_state(app.preview_state);
    app.main_dialog.bring_to_top();
}

int32_t preview_handler(Window& window, void* user_data, WindowEvent event, intptr_t /*arg*/) {
    Application& app = *static_cast<Application*>(user_data);
    switch (event) {
        case WindowEvent::CloseQuery:
            // Set by the program, the check box sends no command.
            app.main_dialog.set_check(kPreviewCheck, 0);
            break;
        case WindowEvent::Destroying:
            app.preview_rect = window.get_normal_rect();
            app.preview_state = window.get_state();
            break;
        case WindowEvent::Paint:
            paint_tile(window, app);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace tilomat
