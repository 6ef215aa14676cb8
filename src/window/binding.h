#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "window/window.h"

class QEvent;
class QPaintEvent;

namespace tilomat {

// What default processing a bound widget gets: a framework window fills its background light
// grey, a dialog with its palette, and a control paints itself.
enum class NativeKind : uint8_t { Standard, Dialog, Control };

// The link from a widget to its Window, taking the place of the window's user-data slot: a child
// object of the widget that watches its events and turns them into the Window's events.
class Binding : public QObject {
  public:
    Binding(QWidget* widget, Window* window, NativeKind kind, QWidget* owner);
    ~Binding() override;

    Window* window() const { return window_; }
    NativeKind kind() const { return kind_; }
    QWidget* owner() const { return owner_; }
    // The area being repainted; valid only while a paint event is translated.
    const QRect* painting() const { return painting_ ? &paint_rect_ : nullptr; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    // The native window goes: Destroyed, then the Window's handle is null.
    void notify_destroyed();

  private:
    bool translate(QEvent* event);
    bool translate_paint(QPaintEvent* event);
    bool translate_context_menu(const QPoint& at);

    QWidget* widget_;
    Window* window_;
    NativeKind kind_;
    QPointer<QWidget> owner_;
    bool painting_ = false;
    QRect paint_rect_;
};

Binding* binding_of(const QWidget* widget);
Window* window_of(const QWidget* widget);

// Raises Destroyed on every bound window of the tree, parent before children, then deletes the
// tree, or leaves that to the event loop while an event is being handled, since Qt is then
// still inside some widget of it.
void destroy_native_tree(QWidget* root);

}  // namespace tilomat
