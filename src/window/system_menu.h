#pragma once

#include <QString>
#include <cstdint>

#include "window/window.h"

class QAction;
class QMenu;
class QPoint;

namespace tilomat {

// The system commands of the usual window items.
constexpr uint16_t kScMinimize = 0xF020;
constexpr uint16_t kScClose = 0xF060;

// Menu item states: the check mark, greyed or disabled, and what a separator reads.
constexpr uint32_t kMenuGrayed = 0x0001;
constexpr uint32_t kMenuDisabled = 0x0002;
constexpr uint32_t kMenuChecked = 0x0008;
constexpr uint32_t kMenuSeparator = 0x0800;

// Whether the window's style gives it a system menu.
bool has_system_menu(const Window& window);

// The window's system menu: a context menu owned by its widget, made on first use with the usual
// window commands (minimise, close). Null when the window has no native window or no system
// menu.
QMenu* system_menu(Window& window);

// Shows the system menu at a screen point and returns when it is shut.
void open_system_menu(Window& window, const QPoint& at);

// A menu item, not yet placed in the menu, whose choice raises SystemCommand with id on the menu's
// window; the check mark shows the state's bit and changes only through set_menu_item_state.
QAction* new_menu_item(QMenu* menu, const QString& text, uint16_t id, uint32_t state);
QAction* new_menu_separator(QMenu* menu);
uint32_t menu_item_state(const QAction* item);
void set_menu_item_state(QAction* item, uint32_t state);

}  // namespace tilomat
