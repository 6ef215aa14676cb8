#include "window/binding.h"

#include <QEvent>
#include <vector>

#include "window/dialog_registry.h"
#include "window/event_scope.h"

namespace tilomat {

Binding::Binding(QWidget* widget, Window* window, NativeKind kind, QWidget* owner)
    : QObject(widget), widget_(widget), window_(window), kind_(kind), owner_(owner) {
    widget->installEventFilter(this);
}

// A widget that Qt deletes rather than destroy (with a tree deleted by other means) must not
// leave its Window holding a dangling handle.
Binding::~Binding() {
    if (window_ != nullptr) window_->unbind();
}

bool Binding::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_ || window_ == nullptr) return false;
    bool handled = false;
    handle_event([&] { handled = translate(event); });
    return handled;
}

void Binding::notify_destroyed() {
    Window* window = window_;
    if (window == nullptr) return;
    window->dispatch(WindowEvent::Destroyed, 0);
    if (kind_ == NativeKind::Dialog) dialog_registry().remove(widget_, nullptr);
    window_ = nullptr;
    window->unbind();
}

Binding* binding_of(const QWidget* widget) {
    if (widget == nullptr) return nullptr;
    for (QObject* child : widget->children()) {
        if (auto* binding = dynamic_cast<Binding*>(child)) return binding;
    }
    return nullptr;
}

Window* window_of(const QWidget* widget) {
    Binding* binding = binding_of(widget);
    return binding != nullptr ? binding->window() : nullptr;
}

namespace {

void notify_tree(QWidget* widget) {
    if (Binding* binding = binding_of(widget)) binding->notify_destroyed();
    // Handlers of Destroyed may delete widgets of the tree, so the children are held weakly.
    std::vector<QPointer<QWidget>> children;
    for (QObject* child : widget->children()) {
        if (auto* child_widget = qobject_cast<QWidget*>(child)) children.emplace_back(child_widget);
    }
    for (const QPointer<QWidget>& child : children) {
        if (child != nullptr) notify_tree(child);
    }
}

}  // namespace

void destroy_native_tree(QWidget* root) {
    QPointer<QWidget> guard(root);
    notify_tree(root);
    if (guard == nullptr) return;
    if (events_in_progress()) {
        root->hide();
        root->deleteLater();
    } else {
        delete root;
    }
}

}  // namespace tilomat
