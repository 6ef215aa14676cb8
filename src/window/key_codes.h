#pragma once

#include <cstdint>

class QKeyEvent;
class QSinglePointEvent;

namespace tilomat {

// The virtual-key code handlers switch on: letters and digits are their upper-case characters,
// Tab is 9 (also with Shift), the plus and minus keys (main or keypad) 0xBB and 0xBD, 0 for keys
// without a code.
int32_t virtual_key(const QKeyEvent& event);

// Key-state flags: left button 1, right 2, Shift 4, Ctrl 8, middle 16.
constexpr int32_t kKeyStateShift = 0x04;
constexpr int32_t kKeyStateControl = 0x08;

// The key-state flags of a mouse or wheel message.
int32_t mouse_key_state(const QSinglePointEvent& event);

// Shift and Ctrl as the keyboard input handled so far left them: what a KeyDown handler asks to
// tell Ctrl+0 from 0.
int32_t key_state();

}  // namespace tilomat
