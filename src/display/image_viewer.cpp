#include "display/image_viewer.h"

#include <algorithm>

#include "foundation/errors.h"
#include "images/image_loader.h"
#include "streams/url_resolver.h"
#include "window/screen_areas.h"
#include "window/styles.h"

namespace tilomat {

namespace {

constexpr int32_t kMargin = 2;
constexpr int32_t kMinimumExtent = 9;
constexpr uint32_t kChildStyle = kWsChild | kWsClipSiblings;

constexpr intptr_t kEscapeKey = 0x1B;

// What the window manager's frame adds to the client area; nothing while it has drawn none.
Size frame_size(const Window& window) {
    const Rect outer = window.get_window_rect();
    const Size client = window.get_client_size();
    return {outer.width - client.width, outer.height - client.height};
}

void require_window(const Window& window) {
    if (window.widget() == nullptr)
        throw_error(Text::ru("Использование без инициализации"), "IMG_VIEW");
}

// The picture scaled into box with its proportions kept, enlarged when smaller. An empty
// picture has no proportions and gets no area.
Size fit_into(Size picture, Size box) {
    if (picture.width <= 0 || picture.height <= 0) return {0, 0};
    const int64_t width = int64_t{picture.width} * box.height / picture.height;
    if (width <= box.width) return {static_cast<int32_t>(width), box.height};
    return {box.width, static_cast<int32_t>(int64_t{picture.height} * box.width / picture.width)};
}

}  // namespace

// Children first: the toolbar, then the image window, whose Destroyed stops its timer.
ImageViewer::~ImageViewer() {
    toolbar_.destroy();
    image_window_.destroy();
    destroy();
}

void ImageViewer::create(Window* parent, const char* title, int32_t x, int32_t y, int32_t width,
                         int32_t height, uint32_t style, uint32_t ex_style) {
    Window::create(parent, title, x, y, width, height, style, ex_style);
    layout();
    add_handler(handler, nullptr);
}

void ImageViewer::set_image(Image& image) {
    require_window(*this);
    if (image_window_.widget() == nullptr) image_window_.create(*this, 0, 0, 1, 1, kChildStyle, 0);
    image_window_.set_image(&image);
    layout();
}

// A picture larger than the room the screen leaves is shown smaller, so that the whole viewer,
// frame included, lies inside the screen's available area. A frame that the window manager has
// not drawn yet is counted when it comes (fit_framed).
void ImageViewer::fit() {
    require_window(*this);
    image_window_.fit_to_image();
    const Rect picture = image_window_.get_normal_rect();
    const int32_t strip = toolbar_.widget() != nullptr ? toolbar_.get_normal_rect().height : 0;
    const Rect area = primary_available_area();
    const Size frame = frame_size(*this);
    frame_awaited_ = frame == Size{};
    const Size room{area.width - frame.width - 2 * kMargin,
                    area.height - frame.height - 2 * kMargin - strip};
    Size shown{picture.width, picture.height};
    if (shown.width > room.width || shown.height > room.height) shown = fit_into(shown, room);
    set_client_size(shown.width + 2 * kMargin, shown.height + 2 * kMargin + strip);
    layout();
}

// Fitted again about its centre now that the frame is known, and kept inside the area.
void ImageViewer::fit_framed() {
    const Rect before = get_window_rect();
    fit();
    const Size frame = frame_size(*this);
    const Size client = get_client_size();
    Rect after{0, 0, client.width + frame.width, client.height + frame.height};
    after.x = before.x + ((before.width - after.width) >> 1);
    after.y = before.y + ((before.height - after.height) >> 1);
    after = moved_inside(after, primary_available_area());
    if (after.x != before.x || after.y != before.y) move_to(after.x, after.y);
}

void ImageViewer::layout() {
    if (widget() == nullptr) return;
    if (image_window_.widget() == nullptr || !image_window_.has_image()) {
        toolbar_.destroy();
        image_window_.destroy();
        return;
    }
    const bool animation = image_window_.frame_count() > 1;
    if (toolbar_.widget() == nullptr && animation) {
        toolbar_.create(*this, 0, 0, kChildStyle, 0);
        toolbar_.set_image_window(&image_window_);
    } else if (toolbar_.widget() != nullptr && !animation) {
        toolbar_.destroy();
    }

    const Size client = get_client_size();
    int32_t cw = client.width;
    int32_t ch = client.height;
    int32_t mw = kMinimumExtent;
    int32_t mh = kMinimumExtent;
    int32_t toolbar_height = 0;
    if (toolbar_.widget() != nullptr) {
        const Rect strip = toolbar_.get_normal_rect();
        toolbar_height = strip.height;
        mh = toolbar_height + kMinimumExtent;
        if (strip.width > kMinimumExtent) mw = strip.width;
    }
    if (cw < mw || ch < mh) {
        cw = std::max(cw, mw);
        ch = std::max(ch, mh);
        set_client_size(cw, ch);
    }
    if (toolbar_.widget() != nullptr) {
        ch -= toolbar_height;
        toolbar_.move_to(0, ch);
        toolbar_.show(true);
    }
    const Size shown = fit_into(image_window_.picture_size(), {cw - 2 * kMargin, ch - 2 * kMargin});
    image_window_.set_rect(
        {(cw - shown.width) >> 1, (ch - shown.height) >> 1, shown.width, shown.height});
    image_window_.show(true);
}

int32_t ImageViewer::handler(Window& window, void*, WindowEvent event, intptr_t arg) {
    auto& viewer = static_cast<ImageViewer&>(window);
    switch (event) {
        case WindowEvent::Sized:
        case WindowEvent::Moved:
        case WindowEvent::Shown:
        case WindowEvent::Paint:
            // The frame comes without an event of its own: the first event that finds it known
            // fits the viewer again, once that event is over (a paint pass sizes no window).
            if (viewer.frame_awaited_ && frame_size(viewer) != Size{}) {
                viewer.frame_awaited_ = false;
                viewer.after_events(
                    [](Window& shown) { static_cast<ImageViewer&>(shown).fit_framed(); });
            }
            if (event == WindowEvent::Sized) viewer.layout();
            break;
        case WindowEvent::FocusGained:
            if (viewer.toolbar_.widget() != nullptr) viewer.toolbar_.set_focus();
            break;
        case WindowEvent::KeyDown:
            // Escape closes the viewer, as the close button does.
            if (arg == kEscapeKey) viewer.destroy();
            break;
        default:
            break;
    }
    return 0;
}

void view_source(Window& main_dialog, Image& source_image, const std::string& source_name) {
    // The file is read again for its frames, and only while the viewer is open.
    UrlResolver resolver;
    resolver.init(false);
    const LoadedAnimation animation =
        source_name.empty() ? LoadedAnimation{} : load_animation(resolver, source_name);
    ImageViewer viewer;
    viewer.create(&main_dialog, Text::tr("Просмотр...").c_str(), 0, 0, 1, 1,
                  kWsPopup | kWsClipChildren | kWsOverlappedWindow, kWsExDlgModalFrame);
    if (animation.picture) {
        viewer.set_image(*animation.picture);
        viewer.image_window().set_loop(animation.picture->loops());
        viewer.toolbar().update();
    } else {
        viewer.set_image(source_image);
    }
    viewer.fit();
    viewer.center(nullptr);
    viewer.show(true);
    // Shown over a dialog the run disables, it takes the keyboard as a newly opened window does.
    viewer.set_focus();
    viewer.run_modal();
}

}  // namespace tilomat
