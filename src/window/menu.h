#pragma once

#include <QMenu>
#include <QPointer>
#include <cstdint>

namespace tilomat {

class Window;

// A window's system menu, to which the program appends its own items. The menu belongs to the
// window: releasing only forgets it. Positions count from 0, separators included; -1 is after
// the last item.
class Menu {
  public:
    // Takes the window's system menu and clears separator_pending.
    void attach_system_menu(Window& window);
    void release() { menu_ = nullptr; }

    int32_t item_count() const;
    // Both return the position used.
    int32_t insert_separator(int32_t position);
    int32_t insert_item(const char* text, int32_t id, uint32_t state, int32_t position);
    uint32_t get_item_state(int32_t position) const;
    void set_item_state(int32_t position, uint32_t state);
    void set_checked(int32_t position, bool on);

    // Set directly before an insert_item that is to be preceded by a separator; insert_item
    // clears it, and puts no separator at the top of an empty menu.
    bool separator_pending = false;

  private:
    QMenu* menu() const;

    QPointer<QMenu> menu_;
};

}  // namespace tilomat
