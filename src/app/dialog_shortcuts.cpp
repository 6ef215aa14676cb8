#include "app/dialog_shortcuts.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include "app/application.h"
#include "app/main_dialog_template.h"
#include "app/preview_window.h"
#include "window/event_scope.h"

namespace tilomat {

namespace {

// The shortcut sends the button's command, so a disabled button's key does nothing either.
void add_shortcut(Application& app, QKeySequence::StandardKey key, int32_t button) {
    auto* shortcut = new QShortcut(key, app.main_dialog.widget());
    QObject::connect(shortcut, &QShortcut::activated, shortcut, [&app, button] {
        handle_event([&] {
            if (app.main_dialog.get_item(button)->isEnabled())
                app.main_dialog.send_command(static_cast<uint16_t>(button), kClicked, 0);
        });
    });
}

// The preview's zoom keys zoom it from the dialog too, where the focus stays after the user
// zoomed with the wheel over the preview; without a preview they do nothing.
void add_zoom_shortcut(Application& app, QKeyCombination key, PreviewCommand command) {
    auto* shortcut = new QShortcut(QKeySequence(key), app.main_dialog.widget());
    QObject::connect(shortcut, &QShortcut::activated, shortcut, [&app, command] {
        handle_event([&] {
            if (app.preview_window.widget() != nullptr) {
                app.preview_window.dispatch(WindowEvent::SystemCommand,
                                            static_cast<intptr_t>(command));
            }
        });
    });
}

}  // namespace

void add_dialog_shortcuts(Application& app) {
    add_shortcut(app, QKeySequence::Open, kBrowseButton);
    add_shortcut(app, QKeySequence::Save, kSaveButton);
    // Plus is typed with Shift on most keyboards: its key alone serves as well.
    add_zoom_shortcut(app, Qt::CTRL | Qt::Key_Plus, PreviewCommand::ZoomIn);
    add_zoom_shortcut(app, Qt::CTRL | Qt::Key_Equal, PreviewCommand::ZoomIn);
    add_zoom_shortcut(app, Qt::CTRL | Qt::Key_Minus, PreviewCommand::ZoomOut);
    add_zoom_shortcut(app, Qt::CTRL | Qt::Key_0, PreviewCommand::ActualSize);
}

}  // namespace tilomat
