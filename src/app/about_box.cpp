#include "app/about_box.h"

#include "display/timer.h"
#include "window/message_loop.h"
#include "window/paint_context.h"
#include "window/styles.h"
#include "window/window.h"

namespace tilomat {

namespace {

// Where the still picture's parts go, and whether their key colour is skipped. The bottom strip
// is copied whole, its key-coloured pixels too.
struct Part {
    const char* name;
    int32_t x;
    int32_t y;
    bool keyed;
};
constexpr Part kParts[] = {
    {"::IMAGES#INST", 0, 0, true},
    {"::IMAGES#TLMAT", 117, 145, true},
    {"::IMAGES#COPYR", 0, 225, false},
};

}  // namespace

void AboutBox::prepare() {
    try {
        about_resolver.init(true);
        about_animation.load(about_resolver, "::IMAGES#MON", screen_format());
        compose_background(about_animation.get_format());
    } catch (...) {
        // Nothing half-prepared stays behind: the next showing starts over.
        about_animation.unload();
        about_resolver.reset();
        throw;
    }
}

void AboutBox::compose_background(PixelFormat format) {
    about_background.reshape(format, kWidth, kHeight);
    {
        LoadedImage part;
        for (const Part& p : kParts) {
            part.load(about_resolver, p.name, format);
            part.SETNUM(0);
            about_background.blit(p.x, p.y, part, 0, 0, -1, -1, p.keyed);
        }
    }
    about_frame.reshape(format, kWidth, kHeight);
}

void AboutBox::show(Window& main_dialog) {
    if (!about_animation.has_source()) prepare();
    Window window;
    window.create(&main_dialog, "", 0, 0, 5, 5, kWsPopup, kWsExDlgModalFrame);
    window.set_client_size(kWidth, kHeight);
    window.center(nullptr);
    window.add_handler(handle_event, this);
    window_ = &window;
    // Declared before the timer, so that on every way out the timer has stopped (and no tick
    // can reach the window any more) before the box forgets the window.
    struct Forget {
        AboutBox& box;
        ~Forget() { box.window_ = nullptr; }
    } forget{*this};
    Timer timer;
    timer.init(rate, true);
    timer.add_handler(handle_tick, this);
    window.show(true);
    timer.resume();
    window.run_modal();
    // The timer goes first: its handler may be waiting for this window to paint.
    timer.stop();
    window.destroy();
}

void AboutBox::tick(Window& window) {
    const Rect animation{kAnimationX, kAnimationY, about_animation.get_size().width,
                         about_animation.get_size().height};
    window.invalidate(&animation, false);
    window.update();
    // Wrapped at once rather than at the next tick, so that a paint in between (an expose, or
    // the next showing) never asks for a frame past the last one.
    const int32_t count = about_animation.frame_count();
    frame_counter = count > 0 ? (frame_counter + 1) % count : 0;
}

void AboutBox::paint(Window& window) {
    PaintContext context;
    context.begin(window);
    const Rect r = context.paint_rect();
    about_animation.SETNUM(frame_counter);
    about_frame.blit(r.x, r.y, about_background, r.x, r.y, r.width, r.height, true);
    about_frame.blit(kAnimationX, kAnimationY, about_animation, 0, 0, -1, -1, true);
    context.draw(r.x, r.y, r.width, r.height, about_frame, r.x, r.y, r.width, r.height, kSrcCopy);
}

int32_t AboutBox::handle_event(Window& window, void* box, WindowEvent event, intptr_t) {
    if (event == WindowEvent::Paint) {
        static_cast<AboutBox*>(box)->paint(window);
    } else if (event == WindowEvent::LeftButtonDown) {
        post_quit(0);
    }
    return 0;
}

// One picture per period whatever the count of periods: a late animation slows down instead of
// skipping pictures.
void AboutBox::handle_tick(Timer&, int32_t, void* box) {
    AboutBox& about = *static_cast<AboutBox*>(box);
    about.tick(*about.window_);
}

}  // namespace tilomat
