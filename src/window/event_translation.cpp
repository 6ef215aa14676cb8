#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QWheelEvent>

#include "window/binding.h"
#include "window/key_codes.h"
#include "window/system_menu.h"

namespace tilomat {

namespace {

// The background of a framework window when no handler erases it: the light-grey stock brush.
const QColor kLightGrey(192, 192, 192);

int32_t dispatch_point(Window& window, WindowEvent event, const QPoint& at) {
    Point point{at.x(), at.y()};
    return window.dispatch(event, reinterpret_cast<intptr_t>(&point));
}

bool translate_mouse(Window& window, NativeKind kind, const QMouseEvent& event) {
    const QPoint at = event.position().toPoint();
    const Qt::MouseButton button = event.button();
    switch (event.type()) {
        case QEvent::MouseButtonPress:
            if (button == Qt::LeftButton) dispatch_point(window, WindowEvent::LeftButtonDown, at);
            if (button == Qt::RightButton) dispatch_point(window, WindowEvent::RightButtonDown, at);
            break;
        case QEvent::MouseButtonRelease:
            if (button == Qt::LeftButton) dispatch_point(window, WindowEvent::LeftButtonUp, at);
            if (button == Qt::RightButton) dispatch_point(window, WindowEvent::RightButtonUp, at);
            break;
        case QEvent::MouseButtonDblClick:
            // Framework windows do not ask for double clicks: the second click is a press.
            if (button != Qt::LeftButton) break;
            if (kind == NativeKind::Standard) {
                dispatch_point(window, WindowEvent::LeftButtonDown, at);
            } else {
                window.dispatch(WindowEvent::LeftDoubleClick, mouse_key_state(event));
            }
            break;
        case QEvent::MouseMove:
            dispatch_point(window, WindowEvent::MouseMove, at);
            break;
        default:
            break;
    }
    return false;
}

// Unanswered, the wheel goes on to the parent, as Qt does with a wheel event nobody took.
bool translate_wheel(Window& window, const QWheelEvent& event) {
    const QPoint at = event.position().toPoint();
    WheelMessage message{{at.x(), at.y()}, event.angleDelta().y(), mouse_key_state(event)};
    return window.dispatch(WindowEvent::MouseWheel, reinterpret_cast<intptr_t>(&message)) != 0;
}

}  // namespace

bool Binding::translate(QEvent* event) {
    Window& window = *window_;
    switch (event->type()) {
        case QEvent::Close:
            // Closing is destroying, unless a handler refuses; Qt is never left to just hide it.
            // A disabled window is the owner of a modal run, which needs it until the run ends.
            event->ignore();
            if (!widget_->isEnabled()) return true;
            if (window.dispatch(WindowEvent::CloseQuery, 0) == 0) window.destroy();
            return true;
        case QEvent::Paint:
            if (kind_ != NativeKind::Control)
                return translate_paint(static_cast<QPaintEvent*>(event));
            window.painted();
            return false;
        case QEvent::Resize:
            window.settle_frame();
            window.dispatch(WindowEvent::Sized, 0);
            return false;
        case QEvent::Move:
            window.settle_frame();
            window.dispatch(WindowEvent::Moved, 0);
            return false;
        case QEvent::Show:
            window.settle_frame();
            if (event->spontaneous()) return false;
            window.apply_track_sizes();
            if (window_ != nullptr) window.dispatch(WindowEvent::Shown, 0);
            return false;
        case QEvent::Hide:
            // A hidden window paints no more: updates waiting for it end now.
            window.painted();
            if (!event->spontaneous()) window.dispatch(WindowEvent::Hidden, 0);
            return false;
        case QEvent::Timer:
            window.dispatch(WindowEvent::TimerMessage, static_cast<QTimerEvent*>(event)->timerId());
            return false;
        case QEvent::ContextMenu:
            return translate_context_menu(static_cast<QContextMenuEvent*>(event)->globalPos());
        case QEvent::FocusIn:
            return window.dispatch(WindowEvent::FocusGained, 0) != 0;
        case QEvent::FocusOut:
            return window.dispatch(WindowEvent::FocusLost, 0) != 0;
        case QEvent::KeyPress:
            window.dispatch(WindowEvent::KeyDown, virtual_key(*static_cast<QKeyEvent*>(event)));
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return translate_mouse(window, kind_, *static_cast<QMouseEvent*>(event));
        case QEvent::Wheel:
            return translate_wheel(window, *static_cast<QWheelEvent*>(event));
        default:
            return false;
    }
}

// One paint pass: the erase step, then the handlers' painting. Qt allows a painter on the widget
// only now, so PaintContext finds the pass through painting().
bool Binding::translate_paint(QPaintEvent* event) {
    // Destroying a window while one of its events is handled leaves the widget to the event
    // loop, so the widget outlives this pass even when a handler destroys the window.
    if (window_->dispatch(WindowEvent::EraseBackground, 0) == 0) {
        QPainter painter(widget_);
        painter.fillRect(widget_->rect(), kind_ == NativeKind::Dialog
                                              ? widget_->palette().color(QPalette::Window)
                                              : kLightGrey);
    }
    if (window_ == nullptr) return true;
    painting_ = true;
    paint_rect_ = event->rect();
    window_->dispatch(WindowEvent::Paint, 0);
    painting_ = false;
    if (window_ != nullptr) window_->painted();
    return true;
}

// Unanswered, a right click opens the window's system menu where the window has one.
bool Binding::translate_context_menu(const QPoint& at) {
    if (dispatch_point(*window_, WindowEvent::ContextMenu, at) != 0) return true;
    if (window_ == nullptr || !has_system_menu(*window_)) return false;
    open_system_menu(*window_, at);
    return true;
}

}  // namespace tilomat
