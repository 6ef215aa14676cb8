#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "window/window.h"

class QWidget;

namespace tilomat {

// The widget for a control: its kind and the style bits that change its behaviour (tab stop,
// digits only, automatic check, centred text). Clicks, edits and selections reach the parent's
// Window as command messages with id.
QWidget* make_control(ControlKind kind, const QString& text, uint32_t style, int32_t id);

// The check state of a check box or a push check: 0 unchecked, 1 checked, anything else
// indeterminate (read as -1). A plain push button reads 0 and refuses to be set; other controls
// have no check state. Setting returns whether the control took it.
bool set_control_check(QWidget* control, int32_t state);
std::optional<int32_t> control_check(const QWidget* control);

// The chosen item of a drop-down list, from 0; nothing for other controls. Setting an index
// outside the list returns false.
bool set_control_selection(QWidget* control, int32_t index);
std::optional<int32_t> control_selection(const QWidget* control);

// One of the style's standard pictures on a button, None for its text alone; false for other
// controls.
bool set_control_icon(QWidget* control, ButtonIcon icon);

// The control id a widget was made with; -1 for widgets without one.
int32_t control_id(const QWidget* widget);

// The text of a window or a control: a control's own text, a window's title.
QString widget_text(const QWidget* widget);
void set_widget_text(QWidget* widget, const QString& text);

}  // namespace tilomat
