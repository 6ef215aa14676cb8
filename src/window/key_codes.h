#pragma once

#include <cstdint>

class QKeyEvent;
class QMouseEvent;

namespace tilomat {

// The virtual-key code handlers switch on: letters and digits are their upper-case characters,
// Tab is 9 (also with Shift), 0 for keys without a code.
int32_t virtual_key(const QKeyEvent& event);

// The key-state flags of a mouse message: left 1, right 2, Shift 4, Ctrl 8, middle 16.
int32_t mouse_key_state(const QMouseEvent& event);

}  // namespace tilomat
