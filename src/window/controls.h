#pragma once

#include <QString>
#include <cstdint>

#include "window/window.h"

class QWidget;

namespace tilomat {

// The widget for a control: its kind and the style bits that change its behaviour (tab stop,
// digits only, automatic check, centred text). Clicks, edits and selections reach the parent's
// Window as command messages with id.
QWidget* make_control(ControlKind kind, const QString& text, uint32_t style, int32_t id);

// The control id a widget was made with; -1 for widgets without one.
int32_t control_id(const QWidget* widget);

// The text of a window or a control: a control's own text, a window's title.
QString widget_text(const QWidget* widget);
void set_widget_text(QWidget* widget, const QString& text);

}  // namespace tilomat
