#include "display/image_window.h"

#include "foundation/errors.h"
#include "raster/decoded_image.h"
#include "window/paint_context.h"

namespace tilomat {

namespace {

[[noreturn]] void not_set_up() {
    throw_error(Text::ru("Использование без инициализации"), "IMGWIN");
}

}  // namespace

ImageWindow::ImageWindow() = default;

ImageWindow::ImageWindow(Timer::Clock& clock) : timer_(clock) {}

// The window goes first, while the timer and the mutex are still there: its Destroyed handler
// stops the timer before the picture is deleted.
ImageWindow::~ImageWindow() {
    destroy();
}

void ImageWindow::create(Window& parent, int32_t x, int32_t y, int32_t width, int32_t height,
                         uint32_t style, uint32_t ex_style) {
    Window::create(&parent, nullptr, x, y, width, height, style, ex_style);
    mutex_.create();
    add_handler(handler, nullptr);
    loop_ = false;
}

void ImageWindow::set_image(Image* source) {
    close_image();
    if (source == nullptr) return;
    image_ = std::make_unique<DecodedImage>(*source, screen_format());
    frame_count_ = image_->frame_count();
    image_->SETNUM(0);
    periods_left_ = image_->frame_periods(0);
    // A rate the timer refuses leaves the picture shown but unplayable, and nobody told of it.
    timer_.init(image_->frame_rate(), true);
    timer_.add_handler(tick, this);
    dispatch(kImageAttached, 0);
}

void ImageWindow::close_image() {
    if (widget() == nullptr) not_set_up();
    if (image_ == nullptr) return;
    timer_.stop();
    image_.reset();
    frame_count_ = 0;
    invalidate(nullptr, true);
    dispatch(kImageClosed, 0);
}

void ImageWindow::play() {
    image();
    if (frame_count_ == 0) return;
    timer_.resume();
    dispatch(kPlaybackStarted, 0);
}

// A timer that parked itself at the last frame was not running: no event for it.
void ImageWindow::pause() {
    image();
    const bool was_running = playing();
    timer_.pause();
    if (was_running) dispatch(kPlaybackPaused, 0);
}

void ImageWindow::set_loop(bool on) {
    image();
    if (on == loop_) return;
    loop_ = on;
    dispatch(kLoopChanged, 0);
}

void ImageWindow::fit_to_image() {
    const Size size = picture_size();
    set_client_size(size.width, size.height);
}

Size ImageWindow::picture_size() const {
    return image().get_size();
}

int32_t ImageWindow::frame_number() {
    DecodedImage& picture = image();
    MutexLock lock(mutex_);
    return picture.current_frame();
}

void ImageWindow::go_to_frame(int32_t n) {
    DecodedImage& picture = image();
    {
        MutexLock lock(mutex_);
        if (n == picture.current_frame()) return;
        picture.SETNUM(n);
        periods_left_ = picture.frame_periods(n);
    }
    invalidate(nullptr, false);
}

DecodedImage& ImageWindow::image() const {
    if (image_ == nullptr) not_set_up();
    return *image_;
}

// On the timer's thread. The picture, its frame count and the loop flag change only while the
// timer is stopped, or are atomic; the current frame is the mutex's.
void ImageWindow::tick(Timer& timer, int32_t /*ticks*/, void* user_data) {
    auto& window = *static_cast<ImageWindow*>(user_data);
    {
        MutexLock lock(window.mutex_);
        if (--window.periods_left_ > 0) return;
        int32_t n = window.image_->current_frame() + 1;
        if (n >= window.frame_count_) {
            if (window.loop_) {
                n %= window.frame_count_;
            } else {
                timer.request_pause();
                n = window.frame_count_ - 1;
            }
        }
        window.image_->SETNUM(n);
        window.periods_left_ = window.image_->frame_periods(n);
    }
    window.invalidate(nullptr, false);
}

void ImageWindow::paint() {
    if (image_ == nullptr) return;
    const Size picture = image_->get_size();
    // An empty picture has nothing to stretch: the grey background stays.
    if (picture.width <= 0 || picture.height <= 0) return;
    PaintContext context;
    context.begin(*this);
    const Size client = get_client_size();
    MutexLock lock(mutex_);
    context.draw(0, 0, client.width, client.height, *image_, 0, 0, -1, -1, kSrcCopy);
}

int32_t ImageWindow::handler(Window& window, void*, WindowEvent event, intptr_t) {
    auto& self = static_cast<ImageWindow&>(window);
    switch (event) {
        case WindowEvent::Paint:
            self.paint();
            break;
        case WindowEvent::Sizing:
            // The stretched picture changes everywhere.
            self.invalidate(nullptr, false);
            break;
        case WindowEvent::Destroyed:
            self.set_image(nullptr);
            self.mutex_.close();
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace tilomat
