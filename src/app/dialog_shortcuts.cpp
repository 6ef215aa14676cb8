#include "app/dialog_shortcuts.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include "app/application.h"
#include "app/main_dialog_template.h"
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

}  // namespace

void add_dialog_shortcuts(Application& app) {
    add_shortcut(app, QKeySequence::Open, kBrowseButton);
    add_shortcut(app, QKeySequence::Save, kSaveButton);
}

}  // namespace tilomat
