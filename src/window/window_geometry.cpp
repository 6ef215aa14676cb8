#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <optional>

#include "foundation/wait_interrupt.h"
#include "window/binding.h"
#include "window/cross_thread.h"
#include "window/screen_areas.h"
#include "window/styles.h"
#include "window/window.h"

namespace tilomat {

namespace {

Rect to_rect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// What the frame adds to the client area of a top-level window; children have no frame.
QMargins frame_margins(const QWidget* widget) {
    if (!widget->isWindow()) return {};
    const QRect frame = widget->frameGeometry();
    const QRect client = widget->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

QSize frame_extra(const QWidget* widget) {
    const QMargins margins = frame_margins(widget);
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

int32_t clamp_extent(int32_t extent) {
    return std::clamp(extent, 0, QWIDGETSIZE_MAX);
}

}  // namespace

Size Window::get_client_size() const {
    const QSize size = native()->size();
    return {size.width(), size.height()};
}

void Window::set_client_size(int32_t width, int32_t height) {
    const QSize extra = frame_extra(native());
    position({0, 0, width + extra.width(), height + extra.height()}, Resize);
    // The client keeps this size whatever frame the window manager adds later.
    awaited_outer_.reset();
}

Rect Window::get_window_rect() const {
    const QWidget* widget = native();
    if (widget->isWindow()) return to_rect(widget->frameGeometry());
    return to_rect(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

// The rectangle the window has, or will have again once it is neither minimised nor maximised.
Rect Window::get_normal_rect() const {
    const QWidget* widget = native();
    if (!widget->isWindow()) return to_rect(widget->geometry());
    QRect normal = widget->normalGeometry();
    if (normal.isEmpty()) normal = widget->geometry();
    Rect rect = to_rect(normal.marginsAdded(frame_margins(widget)));
    if (awaited_at_) {
        rect.x = awaited_at_->x;
        rect.y = awaited_at_->y;
    }
    if (awaited_outer_) {
        rect.width = awaited_outer_->width;
        rect.height = awaited_outer_->height;
    }
    return rect;
}

void Window::set_rect(const Rect& rect) {
    position(rect, Move | Resize);
}

void Window::set_normal_rect(const Rect& rect) {
    const Rect normal = get_normal_rect();
    const Rect outer = get_window_rect();
    position({rect.x - outer.x + normal.x, rect.y - outer.y + normal.y, rect.width, rect.height},
             Move | Resize);
}

void Window::move_to(int32_t x, int32_t y) {
    position({x, y, 0, 0}, Move);
}

void Window::center(const Window* over) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const Rect reference =
        over != nullptr ? over->get_window_rect() : Rect{0, 0, screen.width(), screen.height()};
    const Rect own = get_window_rect();
    const Point at = centred(reference, {own.width, own.height});
    set_normal_rect({at.x, at.y, own.width, own.height});
    // The frame still to come makes the window larger: it is centred again then.
    if (frame_awaited()) centring_reference_ = reference;
}

// Where a window of that outer size goes to be centred over the reference, kept on the screen.
Point Window::centred(const Rect& reference, Size own) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    int32_t x = reference.x + ((reference.width - own.width) >> 1);
    int32_t y = reference.y + ((reference.height - own.height) >> 1);
    // A window larger than the screen on an axis is left where the arithmetic puts it.
    if (own.width <= screen.width()) x = std::min(std::max(x, 0), screen.width() - own.width);
    if (own.height <= screen.height()) y = std::min(std::max(y, 0), screen.height() - own.height);
    return {x, y};
}

// Every change of place or size is proposed to the handlers first, which may alter it.
void Window::position(Rect proposal, uint8_t change) {
    native();
    if ((change & Move) != 0) dispatch(WindowEvent::Moving, reinterpret_cast<intptr_t>(&proposal));
    if ((change & Resize) != 0) {
        dispatch(WindowEvent::Sizing, reinterpret_cast<intptr_t>(&proposal));
        apply_track_sizes();
    }
    if ((change & Resize) != 0 && !reported_size_unchanged({proposal.width, proposal.height}))
        resize_outer({proposal.width, proposal.height});
    if ((change & Move) != 0) move_outer({proposal.x, proposal.y});
}

void Window::place_top_level(const Rect& outer) {
    resize_outer({outer.width, outer.height});
    move_outer({outer.x, outer.y});
}

// A top-level widget's position is that of its frame, as the rectangle's is. Before the frame is
// known the widget's own normal position does not say where the frame will be: the position
// asked for waits, as the size does.
void Window::move_outer(Point at) {
    native()->move(at.x, at.y);
    if (frame_awaited()) {
        awaited_at_ = at;
    } else {
        awaited_at_.reset();
    }
}

// A top-level window without a known frame may still get one: the size waits for it.
void Window::resize_outer(Size outer) {
    QWidget* widget = native();
    const QSize extra = frame_extra(widget);
    resize_client(outer, extra);
    if (frame_awaited()) {
        awaited_outer_ = outer;
    } else {
        awaited_outer_.reset();
    }
}

bool Window::frame_awaited() const {
    const QWidget* widget = native();
    return widget->isWindow() && frame_extra(widget).isNull() && !widget->isVisible();
}

// Until the frame comes, the outer size reported is the client size. Given back unchanged (as
// centring does) it asks for nothing: the client keeps its size when the frame arrives.
bool Window::reported_size_unchanged(Size outer) const {
    return frame_awaited() && !awaited_outer_ &&
           QSize(outer.width, outer.height) == native()->size();
}

// Called as the window is shown, moved or resized: once the window manager has framed it, the
// frame's share comes off the client area, so the outer size is the one asked for, and a window
// centred or brought within reach is centred or moved inside its area again, frame included.
// A window shown minimised or maximised keeps the size and place the platform gives it, and its
// outer size waits until it is restored.
void Window::settle_frame() {
    if (!awaited_outer_ && !awaited_at_ && !reach_area_ && !centring_reference_) return;
    if (widget_ == nullptr || !widget_->isVisible()) return;
    const QSize extra = frame_extra(widget_);
    if (extra.isNull()) return;
    const std::optional<Size> outer = awaited_outer_;
    const std::optional<Rect> area = reach_area_;
    const std::optional<Rect> reference = centring_reference_;
    reach_area_.reset();
    centring_reference_.reset();
    // The outer rectangle still waits for the restored window: until then it is the normal one.
    if (widget_->isMinimized() || widget_->isMaximized()) return;
    awaited_outer_.reset();
    awaited_at_.reset();
    if (outer) resize_client(*outer, extra);
    if (!reference && !area) return;
    // Placed once the platform has delivered the geometry it gave the framed window, which
    // would otherwise undo the move.
    after_events([reference, area](Window& window) {
        const Rect framed = window.get_window_rect();
        Point at{framed.x, framed.y};
        if (reference) at = centred(*reference, {framed.width, framed.height});
        if (area) {
            const Rect inside = moved_inside({at.x, at.y, framed.width, framed.height}, *area);
            at = {inside.x, inside.y};
        }
        if (at != Point{framed.x, framed.y}) window.native()->move(at.x, at.y);
    });
}

void Window::bring_within_reach() {
    const Rect outer = get_window_rect();
    const std::optional<Rect> area = area_to_reach(outer, available_areas());
    if (!area) return;
    const Rect inside = moved_inside(outer, *area);
    move_to(inside.x, inside.y);
    if (frame_awaited()) reach_area_ = area;
}

// A top-level window with a caption but no sizing frame has the size the program gives it and
// no other: the user cannot drag its edges, and the window manager offers no maximise.
bool Window::fixed_size() const {
    return widget_->isWindow() && (style_ & kWsCaption) == kWsCaption &&
           (style_ & kWsThickFrame) == 0;
}

void Window::resize_client(Size outer, QSize extra) {
    const QSize client(clamp_extent(outer.width - extra.width()),
                       clamp_extent(outer.height - extra.height()));
    if (fixed_size()) {
        widget_->setFixedSize(client);
    } else {
        widget_->resize(client);
    }
}

// The handlers decide the smallest and largest outer size, from the unlimited defaults each time.
void Window::apply_track_sizes() {
    Point smallest{0, 0};
    Point largest{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    dispatch(WindowEvent::MinTrackSize, reinterpret_cast<intptr_t>(&smallest));
    dispatch(WindowEvent::MaxTrackSize, reinterpret_cast<intptr_t>(&largest));
    if (widget_ == nullptr) return;
    if (fixed_size()) {
        widget_->setFixedSize(widget_->size());
        return;
    }
    const QSize extra = frame_extra(widget_);
    widget_->setMinimumSize(clamp_extent(smallest.x - extra.width()),
                            clamp_extent(smallest.y - extra.height()));
    widget_->setMaximumSize(clamp_extent(largest.x - extra.width()),
                            clamp_extent(largest.y - extra.height()));
}

// Qt paints through a backing store, so filling the background before a paint never shows as
// flicker: every paint pass starts with the erase step and erase asks for nothing more.
void Window::invalidate(const Rect* rect, bool /*erase*/) {
    std::optional<QRect> area;
    if (rect != nullptr) area = QRect(rect->x, rect->y, rect->width, rect->height);
    if (on_gui_thread()) {
        QWidget* widget = native();
        widget->update(area.value_or(widget->rect()));
        return;
    }
    post_to_gui([link = paint_link_, area] {
        if (QWidget* widget = link->widget) widget->update(area.value_or(widget->rect()));
    });
}

void Window::update() {
    if (on_gui_thread()) {
        native()->repaint();
        return;
    }
    auto wait = std::make_shared<PaintWait>();
    post_to_gui([link = paint_link_, wait] {
        QWidget* widget = link->widget;
        if (widget == nullptr || !widget->isVisible() || widget->rect().isEmpty()) {
            wait->finish();
            return;
        }
        link->waiting.push_back(wait);
        widget->repaint();
    });
    wait->wait(current_wait_token());
}

}  // namespace tilomat
