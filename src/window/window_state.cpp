/*
 * Forwards state requests to the bound widget and reads the answers back from it, so nothing is
 * cached here. The queries test widget_ themselves and answer false or 0 when none is bound, while
 * the changing methods go through native(). The combined state is read and set through the single
 * methods.
 */
#include <QWidget>

#include "window/window.h"

namespace tilomat {

void Window::show(bool visible) {
    QWidget* widget = native();
    if (!visible) {
        widget->hide();
        return;
    }
    // Set only around this one call, so that later shows by other routes activate as usual.
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    widget->show();
    widget->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void Window::enable(bool on) {
    native()->setEnabled(on);
}
void Window::maximize() {
    native()->showMaximized();
}
void Window::minimize() {
    native()->showMinimized();
}
void Window::restore() {
    native()->showNormal();
}

bool Window::is_visible() const {
    return widget_ != nullptr && widget_->isVisible();
}

// A window's own state, as set by enable, not the one it inherits from a disabled parent.
bool Window::is_enabled() const {
    return widget_ != nullptr && !widget_->testAttribute(Qt::WA_ForceDisabled);
}

bool Window::is_maximized() const {
    return widget_ != nullptr && widget_->isMaximized();
}
bool Window::is_minimized() const {
    return widget_ != nullptr && widget_->isMinimized();
}

uint32_t Window::get_state() const {
    if (widget_ == nullptr) return 0;
    // An enabled, visible window in its normal state gives 1 + 8 + 16 = 25.
    return WindowState::Exists | (is_minimized() ? WindowState::Minimized : 0) |
           (is_maximized() ? WindowState::Maximized : 0) |
           (is_enabled() ? WindowState::Enabled : 0) | (is_visible() ? WindowState::Visible : 0);
}

void Window::set_state(uint32_t bits) {
    if ((bits & WindowState::Minimized) != 0) minimize();
    if ((bits & WindowState::Maximized) != 0) maximize();
    if ((bits & (WindowState::Minimized | WindowState::Maximized)) == 0) restore();
    enable((bits & WindowState::Enabled) != 0);
    // Last, because the minimise, maximise and restore calls show the widget themselves: bits 12
    // maximise and enable it, then hide it here.
    show((bits & WindowState::Visible) != 0);
}

// Taking the focus activates the window that holds it, as a click would.
void Window::set_focus() {
    QWidget* widget = native();
    widget->setFocus(Qt::OtherFocusReason);
    // In an inactive window setFocus only chooses the widget that gets the focus on activation.
    if (!widget->isActiveWindow()) widget->activateWindow();
}

bool Window::has_focus() const {
    return widget_ != nullptr && widget_->hasFocus();
}

void Window::bring_to_top() {
    native()->raise();
}

}  // namespace tilomat
