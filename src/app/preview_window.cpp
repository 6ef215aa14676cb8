#include "app/preview_window.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/application.h"
#include "app/main_dialog_template.h"
#include "foundation/translation.h"
#include "window/key_codes.h"
#include "window/paint_context.h"
#include "window/styles.h"
#include "window/system_menu.h"

namespace tilomat {

namespace {

constexpr int32_t kPreviewIcon = 105;
constexpr const char* kPreviewTitle = Text::ru("Tilomat: Просмотр");

// Virtual-key codes of the preview's keys.
constexpr int32_t kKeyPlus = 0xBB;
constexpr int32_t kKeyMinus = 0xBD;
constexpr int32_t kKeyZero = '0';
constexpr int32_t kKeySeam = 'S';
constexpr int32_t kKeyMarks = 'M';

// A stored side shorter than this (a hand-edited file) is taken as the default's, as a preview
// stored off the screens comes back on one: a window of a few pixels is as good as none.
constexpr int32_t kShortestSide = 64;

// Copies closer than this on the screen get no marks: the marks would hide them.
constexpr int32_t kMarkedCopy = 8;

struct MenuEntry {
    const char* text;
    PreviewCommand command;
};

// The preview's menu: each action with its key, above the window's own items.
constexpr MenuEntry kMenu[] = {
    {Text::ru("Увеличить\tCtrl++"), PreviewCommand::ZoomIn},
    {Text::ru("Уменьшить\tCtrl+-"), PreviewCommand::ZoomOut},
    {Text::ru("Масштаб 1:1\tCtrl+0"), PreviewCommand::ActualSize},
    {Text::ru("Шов в центре\tS"), PreviewCommand::CentreSeam},
    {Text::ru("Метки швов\tM"), PreviewCommand::SeamMarks},
};

// The tile as the preview lays it: over a checkerboard where it has alpha.
MemorySurface& shown_tile(Application& app) {
    return app.shown_tile_valid ? app.shown_tile : app.tiles.tile_surface;
}

Size tile_size(Application& app) {
    return shown_tile(app).get_size();
}

Point client_centre(Window& window) {
    const Size client = window.get_client_size();
    return {client.width / 2, client.height / 2};
}

void show_view(Window& window, Application& app) {
    const PreviewView& view = app.preview_view;
    const std::string caption = Text::tr(kPreviewTitle);
    const std::string title = view.level == 0 ? caption : caption + " — " + view.percent();
    window.set_title(title.c_str());
    app.preview_failed = false;
    window.invalidate(nullptr, false);
}

void add_menu(Window& window, Application& app) {
    Menu& menu = app.preview_menu;
    menu.attach_system_menu(window);
    int32_t position = 0;
    for (const MenuEntry& entry : kMenu) {
        const uint32_t state =
            entry.command == PreviewCommand::SeamMarks && app.preview_view.marks ? kMenuChecked : 0;
        const int32_t placed = menu.insert_item(
            Text::tr(entry.text).c_str(), static_cast<int32_t>(entry.command), state, position++);
        if (entry.command == PreviewCommand::SeamMarks) app.preview_marks_item = placed;
    }
    menu.insert_separator(position);
}

void zoom(Window& window, Application& app, Point about, int32_t steps) {
    if (app.preview_view.zoom_about(about, steps, tile_size(app))) show_view(window, app);
}

void run_command(Window& window, Application& app, PreviewCommand command) {
    PreviewView& view = app.preview_view;
    switch (command) {
        case PreviewCommand::ZoomIn:
            zoom(window, app, client_centre(window), 1);
            return;
        case PreviewCommand::ZoomOut:
            zoom(window, app, client_centre(window), -1);
            return;
        case PreviewCommand::ActualSize:
            view.reset();
            break;
        case PreviewCommand::CentreSeam:
            view.centre_seam(window.get_client_size(), tile_size(app));
            break;
        case PreviewCommand::SeamMarks:
            view.marks = !view.marks;
            app.preview_menu.set_checked(app.preview_marks_item, view.marks);
            break;
    }
    show_view(window, app);
}

// Ctrl with plus, minus and 0 zooms; S and M alone move the seam and mark it.
void key_down(Window& window, Application& app, int32_t key) {
    const bool control = (key_state() & kKeyStateControl) != 0;
    if (control && key == kKeyPlus) run_command(window, app, PreviewCommand::ZoomIn);
    if (control && key == kKeyMinus) run_command(window, app, PreviewCommand::ZoomOut);
    if (control && key == kKeyZero) run_command(window, app, PreviewCommand::ActualSize);
    if (!control && key == kKeySeam) run_command(window, app, PreviewCommand::CentreSeam);
    if (!control && key == kKeyMarks) run_command(window, app, PreviewCommand::SeamMarks);
}

// Ctrl with the wheel zooms about the pointer, one step a notch.
int32_t wheel(Window& window, Application& app, const WheelMessage& message) {
    if ((message.key_state & kKeyStateControl) == 0) return 0;
    app.preview_wheel += message.delta;
    const int32_t steps = app.preview_wheel / kWheelNotch;
    app.preview_wheel -= steps * kWheelNotch;
    if (steps != 0) zoom(window, app, message.at, steps);
    return 1;
}

void drag(Window& window, Application& app, Point to) {
    if (!app.preview_drag) return;
    app.preview_view.pan(to.x - app.preview_drag->x, to.y - app.preview_drag->y, tile_size(app));
    app.preview_drag = to;
    window.invalidate(nullptr, false);
}

// Lines along the copies' edges, over the whole client area; the pass keeps what is repainted.
void paint_marks(PaintContext& context, Window& window, const PreviewView& view, Point origin,
                 Size tile) {
    const Size client = window.get_client_size();
    const double width = tile.width * static_cast<double>(view.block()) / view.reduction();
    const double height = tile.height * static_cast<double>(view.block()) / view.reduction();
    if (width < kMarkedCopy || height < kMarkedCopy) return;
    const double first_x = origin.x - width * std::ceil(origin.x / width);
    for (double x = first_x; x < client.width; x += width) {
        const auto column = static_cast<int32_t>(std::floor(x));
        context.mark_line({column, 0}, {column, client.height});
    }
    const double first_y = origin.y - height * std::ceil(origin.y / height);
    for (double y = first_y; y < client.height; y += height) {
        const auto row = static_cast<int32_t>(std::floor(y));
        context.mark_line({0, row}, {client.width, row});
    }
}

// Draws the tile laid from the client origin over what is to be repainted, or as the view
// moved and zoomed it.
void draw_tile(Window& window, Application& app) {
    PaintContext context;
    context.begin(window);
    MemorySurface& tile = shown_tile(app);
    const PreviewView& view = app.preview_view;
    const Rect area = context.paint_rect();
    if (view.plain(tile.get_size())) {
        context.tile(area, tile);
    } else {
        const Size period = view.period(tile.get_size());
        const Point origin{view.origin.x % std::max(period.width, 1),
                           view.origin.y % std::max(period.height, 1)};
        if (view.level >= 0) {
            context.tile_scaled(area, tile, origin, view.block());
        } else {
            Image& reduced = app.preview_reduced.reduced(tile, view.reduction());
            context.tile_scaled(area, reduced, origin, 1);
        }
        if (view.marks) paint_marks(context, window, view, origin, tile.get_size());
    }
}

void paint_tile(Window& window, Application& app) {
    app.preview_painted = false;
    // Nothing drawn: the window's own light-grey background shows.
    if (!app.tiles.tile_valid || app.preview_failed) return;
    try {
        draw_tile(window, app);
    } catch (...) {
        // Reported once by the loop; the repaint after it shows the grey background.
        app.preview_failed = true;
        window.invalidate(nullptr, true);
        throw;
    }
    app.preview_painted = true;
}

Rect usable_rect(Rect r) {
    if (r.width < kShortestSide || r.height < kShortestSide) {
        r.width = Application::kDefaultPreviewRect.width;
        r.height = Application::kDefaultPreviewRect.height;
    }
    return r;
}

// An open preview is shown, whatever was stored; one the user asks for with the check box is not
// minimised either, so that checking the box brings it back into sight.
uint32_t opening_state(const Application& app) {
    uint32_t state = app.preview_state | WindowState::Visible | WindowState::Enabled;
    if (app.started) state &= ~WindowState::Minimized;
    return state;
}

}  // namespace

void open_preview(Application& app) {
    Window& preview = app.preview_window;
    const Rect r = usable_rect(app.preview_rect);
    preview.create(nullptr, Text::tr(kPreviewTitle).c_str(), r.x, r.y, r.width, r.height,
                   kWsPopup | kWsOverlappedWindow, 0);
    // Stored in an earlier run, perhaps on a screen that is gone.
    preview.bring_within_reach();
    preview.set_icon(kPreviewIcon);
    preview.add_handler(preview_handler, &app);
    add_menu(preview, app);
    if (app.preview_view.level != 0) show_view(preview, app);
    preview.set_state(opening_state(app));
    app.main_dialog.bring_to_top();
}

int32_t preview_handler(Window& window, void* user_data, WindowEvent event, intptr_t arg) {
    Application& app = *static_cast<Application*>(user_data);
    switch (event) {
        case WindowEvent::CloseQuery:
            // Set by the program, the check box sends no command.
            app.main_dialog.set_check(kPreviewCheck, 0);
            break;
        case WindowEvent::Destroying:
            app.preview_rect = window.get_normal_rect();
            app.preview_state = window.get_state();
            app.preview_drag.reset();
            break;
        case WindowEvent::Paint:
            paint_tile(window, app);
            break;
        case WindowEvent::SystemCommand:
            if (arg < static_cast<intptr_t>(PreviewCommand::ZoomIn) ||
                arg > static_cast<intptr_t>(PreviewCommand::SeamMarks))
                break;
            run_command(window, app, static_cast<PreviewCommand>(arg));
            return 1;
        case WindowEvent::KeyDown:
            key_down(window, app, static_cast<int32_t>(arg));
            break;
        case WindowEvent::MouseWheel:
            return wheel(window, app, *reinterpret_cast<const WheelMessage*>(arg));
        case WindowEvent::LeftButtonDown:
            app.preview_drag = *reinterpret_cast<const Point*>(arg);
            break;
        case WindowEvent::MouseMove:
            drag(window, app, *reinterpret_cast<const Point*>(arg));
            break;
        case WindowEvent::LeftButtonUp:
            app.preview_drag.reset();
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace tilomat
