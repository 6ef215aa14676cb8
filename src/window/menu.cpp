/*
 * Edits a window's system menu by item position, counted from 0. The operations reach the menu
 * through menu(), which throws while none is attached. Insertions append when the position is
 * negative or past the end, whereas reading or changing a state demands an existing item. A set
 * separator_pending makes the next insert_item put a separator before its item, unless the menu is
 * still empty.
 */
#include "window/menu.h"

#include <QAction>
#include <QMenu>

#include "foundation/errors.h"
#include "window/system_menu.h"

namespace tilomat {

namespace {

[[noreturn]] void menu_failed() {
    throw_error(Text::ru("Ошибка при вызове функций меню"), "MENU");
}

int32_t count_of(const QMenu* menu) {
    return static_cast<int32_t>(menu->actions().size());
}

// Positions past the end append, so the position used is at most the count.
int32_t place(QMenu* menu, QAction* item, int32_t position) {
    const int32_t count = count_of(menu);
    if (position < 0 || position >= count) {
        menu->addAction(item);
        return count;
    }
    menu->insertAction(menu->actions().at(position), item);
    return position;
}

QAction* item_at(const QMenu* menu, int32_t position) {
    if (position < 0 || position >= count_of(menu)) menu_failed();
    return menu->actions().at(position);
}

}  // namespace

void Menu::attach_system_menu(Window& window) {
    release();
    QMenu* menu = system_menu(window);
    if (menu == nullptr) menu_failed();
    menu_ = menu;
    separator_pending = false;
}

QMenu* Menu::menu() const {
    if (menu_ == nullptr) throw_error(Text::ru("Некорректная работа с объектом меню"), "MENU");
    return menu_;
}

int32_t Menu::item_count() const {
    return count_of(menu());
}

int32_t Menu::insert_separator(int32_t position) {
    QMenu* target = menu();
    return place(target, new_menu_separator(target), position);
}

int32_t Menu::insert_item(const char* text, int32_t id, uint32_t state, int32_t position) {
    QMenu* target = menu();
    // Checked before anything changes, so a refused id adds no separator and leaves
    // separator_pending set. A larger id would lose its high bits in the 16-bit cast below.
    if (id > 0xFFFF) throw_error(Text::ru("Некорректная работа с объектом меню"), "MENU");
    if (separator_pending) {
        separator_pending = false;
        // The item goes right after the separator. Asked for 2, the separator takes 2 and the item
        // 3; appended to 4 items, the separator takes 4, and the item's 5 equals the new count, so
        // it is appended too.
        if (count_of(target) > 0) position = insert_separator(position) + 1;
    }
    QAction* item = new_menu_item(target, QString::fromUtf8(text != nullptr ? text : ""),
                                  static_cast<uint16_t>(id), state);
    return place(target, item, position);
}

uint32_t Menu::get_item_state(int32_t position) const {
    return menu_item_state(item_at(menu(), position));
}

void Menu::set_item_state(int32_t position, uint32_t state) {
    QMenu* target = menu();
    if (position == -1) position = count_of(target);
    set_menu_item_state(item_at(target, position), state);
}

void Menu::set_checked(int32_t position, bool on) {
    const uint32_t state = get_item_state(position);
    // The state is read first and written back whole, so the item's other flags stay as they were.
    set_item_state(position, on ? state | kMenuChecked : state & ~kMenuChecked);
}

}  // namespace tilomat
