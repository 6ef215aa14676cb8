/*
 * Translates Qt's key, button and modifier state into the numeric codes and bit flags that window
 * handlers receive. mouse_key_state and key_state share one modifier conversion, so Shift and Ctrl
 * sit on the same bits in both.
 */
#include "window/key_codes.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <array>
#include <utility>

namespace tilomat {

namespace {

// Several Qt keys may share a code: Qt reports Shift+Tab as Backtab, which must still give 0x09,
// and the equals key gives the same 0xBB as plus. The array size is written out, so adding a pair
// means raising the 25.
constexpr std::array<std::pair<int, int32_t>, 25> kKeys{{
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},    {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},    {Qt::Key_Enter, 0x0D},  {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},   {Qt::Key_Alt, 0x12},    {Qt::Key_Pause, 0x13},
    {Qt::Key_Escape, 0x1B},    {Qt::Key_Space, 0x20},  {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},    {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},     {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},      {Qt::Key_Insert, 0x2D}, {Qt::Key_Delete, 0x2E},
    {Qt::Key_Menu, 0x5D},      {Qt::Key_Plus, 0xBB},   {Qt::Key_Equal, 0xBB},
    {Qt::Key_Minus, 0xBD},
}};

int32_t modifier_flags(Qt::KeyboardModifiers modifiers) {
    return (modifiers.testFlag(Qt::ShiftModifier) ? kKeyStateShift : 0) |
           (modifiers.testFlag(Qt::ControlModifier) ? kKeyStateControl : 0);
}

}  // namespace

int32_t virtual_key(const QKeyEvent& event) {
    const int key = event.key();
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        return key;  // Qt numbers these keys by their ASCII characters too
    }
    // Qt numbers the function keys consecutively, so F5 gives 0x70 + 4 = 0x74. F13 and above are
    // not in the table either and end as 0.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 0x70 + (key - Qt::Key_F1);
    for (const auto& [qt_key, code] : kKeys) {
        if (qt_key == key) return code;
    }
    return 0;
}

int32_t mouse_key_state(const QSinglePointEvent& event) {
    // On a release, buttons() no longer contains the button that went up; adding button() keeps it
    // in the flags, so releasing the left button alone still gives 0x01.
    const Qt::MouseButtons buttons = event.buttons() | event.button();
    return (buttons.testFlag(Qt::LeftButton) ? 0x01 : 0) |
           (buttons.testFlag(Qt::RightButton) ? 0x02 : 0) | modifier_flags(event.modifiers()) |
           (buttons.testFlag(Qt::MiddleButton) ? 0x10 : 0);
}

int32_t key_state() {
    return modifier_flags(QGuiApplication::keyboardModifiers());
}

}  // namespace tilomat
