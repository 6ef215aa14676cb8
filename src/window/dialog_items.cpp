/*
 * Reads and changes a dialog's controls by their numeric id. Methods that take an id look the
 * widget up anew through get_item, which throws when no child carries it, and then hand the widget
 * to the control functions. A refused check, selection or icon, or a state the control does not
 * have, ends in the same error. Text crosses as UTF-8, and its lengths count bytes, not
 * characters.
 */
#include <QWidget>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/utf8.h"
#include "window/controls.h"
#include "window/window.h"

namespace tilomat {

namespace {

[[noreturn]] void window_call_failed() {
    throw_error(Text::ru("Ошибка при вызове функции окна"), "WIN");
}

}  // namespace

QWidget* Window::get_item(int32_t id) const {
    // Only direct children are searched, in child order, so the first of two controls with the
    // same id is the one found.
    for (QObject* child : native()->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && control_id(widget) == id) return widget;
    }
    window_call_failed();
}

void Window::set_item_text(int32_t id, const char* text) {
    set_widget_text(get_item(id), QString::fromUtf8(text != nullptr ? text : ""));
}

int32_t Window::get_item_text(int32_t id, char* buffer, int32_t size) const {
    const QByteArray text = widget_text(get_item(id)).toUtf8();
    // A null buffer asks for the full length in bytes, without the terminating zero and whatever
    // size says; item_text_length relies on this.
    if (buffer == nullptr) return static_cast<int32_t>(text.size());
    if (size <= 0) return 0;
    // One byte is held back for the terminating zero: a buffer of 8 takes at most 7 bytes of text.
    const auto length = static_cast<int32_t>(
        utf8_prefix_length(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                           static_cast<size_t>(size - 1)));
    std::memcpy(buffer, text.constData(), static_cast<size_t>(length));
    buffer[length] = '\0';
    return length;
}

int32_t Window::item_text_length(int32_t id) const {
    return get_item_text(id, nullptr, 0);
}

void Window::set_item_text_if_changed(int32_t id, const char* text) {
    if (text == nullptr) text = "";
    const size_t wanted = std::strlen(text);
    const int32_t length = item_text_length(id);
    // Different byte lengths already prove a change, so the text is read a second time only when
    // the lengths match.
    if (static_cast<size_t>(length) == wanted) {
        std::string current(wanted + 1, '\0');
        // Passing length + 1 leaves room for the zero; with length alone the last byte would be
        // cut and equal texts would compare as different.
        get_item_text(id, current.data(), length + 1);
        if (std::memcmp(current.data(), text, wanted) == 0) return;
    }
    set_item_text(id, text);
}

// Setting a check state is the program's doing: no command follows.
void Window::set_check(int32_t id, int32_t state) {
    if (!set_control_check(get_item(id), state)) window_call_failed();
}

int32_t Window::get_check(int32_t id) const {
    const std::optional<int32_t> state = control_check(get_item(id));
    if (!state) window_call_failed();
    return *state;
}

void Window::set_button_check(int32_t state) {
    // Acts on this window's own native widget, not on a child found by id.
    if (!set_control_check(native(), state)) window_call_failed();
}

void Window::set_button_icon(ButtonIcon icon) {
    if (!set_control_icon(native(), icon)) window_call_failed();
}

void Window::enable_item(int32_t id, bool on) {
    get_item(id)->setEnabled(on);
}

void Window::set_selection(int32_t id, int32_t index) {
    if (!set_control_selection(get_item(id), index)) window_call_failed();
}

int32_t Window::get_selection(int32_t id) const {
    const std::optional<int32_t> index = control_selection(get_item(id));
    if (!index) window_call_failed();
    return *index;
}

}  // namespace tilomat
