#include "window/window.h"

#include <QApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWindow>

#include "foundation/error_collector.h"
#include "foundation/errors.h"
#include "window/binding.h"
#include "window/controls.h"
#include "window/cross_thread.h"
#include "window/event_scope.h"
#include "window/font.h"
#include "window/styles.h"
#include "window/window_flags.h"

namespace tilomat {

namespace {

// Centred on the primary screen; the halving rounds towards minus infinity.
int32_t default_position(int32_t screen_extent, int32_t extent) {
    return (screen_extent - extent) >> 1;
}

}  // namespace

Window::Window() : paint_link_(std::make_shared<PaintLink>()) {}

Window::~Window() {
    destroy();
}

void Window::create(Window* parent, const char* title, int32_t x, int32_t y, int32_t width,
                    int32_t height, uint32_t style, uint32_t ex_style) {
    create_native(parent, ControlKind::Standard, title, style, ex_style, x, y, width, height, 0);
}

void Window::create_native(Window* parent, ControlKind kind, const char* title, uint32_t style,
                           uint32_t ex_style, int32_t x, int32_t y, int32_t width, int32_t height,
                           int32_t id) {
    // The extended styles only change the frame's look, which the window manager decides here.
    static_cast<void>(ex_style);
    destroy();
    QWidget* parent_widget = parent != nullptr ? parent->widget_ : nullptr;
    const bool child = (style & kWsChild) != 0;
    if (child && parent_widget == nullptr)
        throw_error(Text::ru("Ошибка при вызове функции окна"), "WIN");
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    if (x == kUseDefault) x = default_position(screen.width(), width);
    if (y == kUseDefault) y = default_position(screen.height(), height);

    const QString text = QString::fromUtf8(title != nullptr ? title : "");
    QWidget* widget = nullptr;
    if (kind == ControlKind::Standard) {
        widget = new QWidget;
        widget->setWindowTitle(text);
        widget->setAttribute(Qt::WA_OpaquePaintEvent);
        widget->setMouseTracking(true);
        // A top-level window takes the focus itself when it is activated with no focused child,
        // so that its handlers hear FocusGained and can pass the focus on.
        if (!child) widget->setFocusPolicy(Qt::ClickFocus);
    } else {
        widget = make_control(kind, text, style, id);
    }
    if (child) {
        widget->setParent(parent_widget);
        widget->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
    } else {
        // Not made into a platform window yet: Qt places the frame of a window it makes at show
        // time where it was moved to, which the window manager cannot know before.
        widget->setWindowFlags(top_level_flags(style));
    }
    const NativeKind native_kind =
        kind == ControlKind::Standard ? NativeKind::Standard : NativeKind::Control;
    QWidget* owner = child || parent_widget == nullptr ? nullptr : parent_widget->window();
    attach(widget, native_kind, owner, style);
    if (!child) place_top_level({x, y, width, height});
    if ((style & kWsVisible) != 0) show(true);
}

void Window::attach(QWidget* widget, NativeKind kind, QWidget* owner, uint32_t style) {
    widget_ = widget;
    paint_link_->widget = widget;
    style_ = style;
    new Binding(widget, this, kind, owner);
    // An owned window stays a top-level widget of its own, so that disabling the owner during a
    // modal run leaves it enabled; the window system still keeps it above its owner.
    if (owner != nullptr) {
        widget->winId();
        owner->window()->winId();
        widget->windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    if (widget->hasFocus()) dispatch(WindowEvent::FocusGained, 0);
}

void Window::unbind() {
    painted();
    paint_link_->widget = nullptr;
    widget_ = nullptr;
}

void Window::painted() {
    paint_link_->finish_waiting();
}

void Window::destroy() {
    if (widget_ != nullptr) {
        dispatch(WindowEvent::Destroying, 0);
        if (widget_ != nullptr) destroy_native_tree(widget_);
    }
    handlers_.clear();
}

void Window::after_events(std::function<void(Window&)> work) {
    QMetaObject::invokeMethod(
        native(),
        [widget = widget_, work = std::move(work)] {
            if (Window* window = window_of(widget)) handle_event([&] { work(*window); });
        },
        Qt::QueuedConnection);
}

void Window::add_handler(WindowHandler handler, void* user_data) {
    handlers_.add(handler_key(handler), user_data);
}

void Window::remove_handler(WindowHandler handler, void* user_data) {
    handlers_.remove(handler_key(handler), user_data);
}

int32_t Window::dispatch(WindowEvent event, intptr_t arg) {
    int32_t result = 0;
    for (HandlerNode* node = handlers_.newest(); node != nullptr;) {
        // Read first: the handler may remove its own node.
        HandlerNode* next = node->link;
        auto handler = reinterpret_cast<WindowHandler>(const_cast<void*>(node->key));
        int32_t answer = 0;
        collect_errors([&] { answer = handler(*this, node->payload, event, arg); });
        if (result == 0) result = answer;
        if (widget_ == nullptr) break;
        node = next;
    }
    return result;
}

bool Window::send_command(uint16_t id, uint16_t code, uintptr_t source) {
    if (widget_ == nullptr) return false;
    CommandMessage message{(uint32_t{code} << 16) | id, source};
    dispatch(WindowEvent::CommandRaw, reinterpret_cast<intptr_t>(&message));
    if (code == kClicked && source == 0) dispatch(WindowEvent::MenuCommand, id);
    switch (code) {
        case kClicked:
            dispatch(WindowEvent::Command, id);
            return true;
        case kComboSelectionOk:
            dispatch(WindowEvent::ComboSelectionOk, id);
            return true;
        case kEditUpdate:
            dispatch(WindowEvent::EditUpdate, id);
            return true;
        default:
            return false;
    }
}

QWidget* Window::native() const {
    if (widget_ == nullptr) throw_error(Text::ru("Некорректная работа с объектом окна"), "WIN");
    return widget_;
}

void Window::set_title(const char* text) {
    set_widget_text(native(), QString::fromUtf8(text != nullptr ? text : ""));
}

void Window::set_font(const Font& font) {
    native()->setFont(font.qfont());
}

// The platform's default sans-serif font, which carries Cyrillic glyphs.
void Window::set_default_font() {
    native()->setFont(QApplication::font());
}

uint32_t Window::get_style() const {
    const QWidget* widget = native();
    return (style_ & ~kWsVisible) | (widget->isVisible() ? kWsVisible : 0);
}

}  // namespace tilomat
