#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "window/binding.h"
#include "window/message_loop.h"
#include "window/window.h"

namespace tilomat {

namespace {

// The state of one modal run, shared with its handler: the owner to enable again, and whether
// the window is still there.
struct ModalRun {
    QPointer<QWidget> owner;
    bool window_alive = true;
};

// The window going ends the run, whichever of its two events comes first.
int32_t modal_handler(Window& window, void* user_data, WindowEvent event, intptr_t) {
    if (event != WindowEvent::Destroying && event != WindowEvent::Destroyed) return 0;
    auto* run = static_cast<ModalRun*>(user_data);
    if (run->owner != nullptr) run->owner->setEnabled(true);
    run->window_alive = false;
    window.remove_handler(modal_handler, run);
    post_quit(0);
    return 0;
}

}  // namespace

int32_t Window::run_modal() {
    QWidget* widget = native();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    ModalRun run{binding_of(widget)->owner()};
    bool owner_was_enabled = false;
    if (run.owner != nullptr) {
        owner_was_enabled = !run.owner->testAttribute(Qt::WA_ForceDisabled);
        run.owner->setEnabled(false);
    }
    add_handler(modal_handler, &run);
    const int32_t code = run_message_loop();
    // Somebody's post_quit ended the run while the window is still there.
    if (run.window_alive) {
        if (run.owner != nullptr && owner_was_enabled) run.owner->setEnabled(true);
        remove_handler(modal_handler, &run);
    }
    if (focus != nullptr) focus->setFocus();
    return code;
}

}  // namespace tilomat
