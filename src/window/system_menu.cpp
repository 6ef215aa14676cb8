/*
 * Builds a window's system menu and turns a chosen item into a SystemCommand event, with a default
 * action when no handler answers it. The menu is kept as a named child of the window's widget and
 * each item's state as a property on its action, so nothing is stored here between calls. A choice
 * runs through handle_event to system_command.
 */
#include "window/system_menu.h"

#include <QAction>
#include <QMenu>

#include "foundation/translation.h"
#include "window/binding.h"
#include "window/event_scope.h"
#include "window/styles.h"

namespace tilomat {

namespace {

constexpr const char* kMenuName = "tilomat_system_menu";
constexpr const char* kStateProperty = "tilomat_menu_state";

// Unanswered, the usual commands do what their names say.
void system_command(Window& window, uint16_t id) {
    // A non-zero answer means a handler dealt with the command. A handler may also have destroyed
    // the native window, which leaves nothing to minimise or close.
    if (window.dispatch(WindowEvent::SystemCommand, id) != 0 || window.widget() == nullptr) return;
    if (id == kScMinimize) window.minimize();
    if (id == kScClose) window.widget()->close();
}

}  // namespace

bool has_system_menu(const Window& window) {
    // The widget is tested first because get_style throws when there is no native window.
    return window.widget() != nullptr && (window.get_style() & kWsSysMenu) != 0;
}

QMenu* system_menu(Window& window) {
    if (!has_system_menu(window)) return nullptr;
    QWidget* widget = window.widget();
    if (auto* menu = widget->findChild<QMenu*>(kMenuName, Qt::FindDirectChildrenOnly)) return menu;
    auto* menu = new QMenu(widget);
    menu->setObjectName(kMenuName);
    menu->addAction(
        new_menu_item(menu, QString::fromStdString(Text::tr("Свернуть")), kScMinimize, 0));
    menu->addAction(new_menu_separator(menu));
    menu->addAction(new_menu_item(menu, QString::fromStdString(Text::tr("Закрыть")), kScClose, 0));
    return menu;
}

void open_system_menu(Window& window, const QPoint& at) {
    QMenu* menu = system_menu(window);
    if (menu == nullptr) return;
    window.dispatch(WindowEvent::MenuLoopEntered, 0);
    menu->exec(at);
    // The window may have lost its widget while the menu was open, for instance through the close
    // command.
    if (window.widget() != nullptr) window.dispatch(WindowEvent::MenuLoopLeft, 0);
}

QAction* new_menu_item(QMenu* menu, const QString& text, uint16_t id, uint32_t state) {
    auto* item = new QAction(text, menu);
    set_menu_item_state(item, state);
    QObject::connect(item, &QAction::triggered, item, [item, menu, id] {
        // Qt flips a checkable item on its own; the program decides the mark.
        set_menu_item_state(item, menu_item_state(item));
        handle_event([&] {
            // Looked up when the item is chosen, not when it is made, so an item whose widget no
            // longer has a window does nothing.
            if (Window* window = window_of(menu->parentWidget())) system_command(*window, id);
        });
    });
    return item;
}

QAction* new_menu_separator(QMenu* menu) {
    auto* item = new QAction(menu);
    item->setSeparator(true);
    item->setProperty(kStateProperty, kMenuSeparator);
    return item;
}

uint32_t menu_item_state(const QAction* item) {
    return item->property(kStateProperty).toUInt();
}

void set_menu_item_state(QAction* item, uint32_t state) {
    item->setProperty(kStateProperty, state);
    if (item->isSeparator()) return;
    // An item without the mark is not even checkable, so Qt has nothing to flip on a click. State
    // 0x0009 gives a marked item that cannot be chosen.
    item->setCheckable((state & kMenuChecked) != 0);
    item->setChecked((state & kMenuChecked) != 0);
    item->setEnabled((state & (kMenuGrayed | kMenuDisabled)) == 0);
}

}  // namespace tilomat
