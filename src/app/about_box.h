#pragma once

#include <atomic>
#include <cstdint>

#include "raster/loaded_image.h"
#include "raster/memory_surface.h"
#include "streams/url_resolver.h"

namespace tilomat {

class Timer;
class Window;
enum class WindowEvent : int32_t;

// The About box: a borderless 320 x 240 window over the main dialog showing a still picture
// composed from the program's own pictures, with an animation playing on it; a click closes it.
// The pictures are prepared at the first showing and kept for the process's lifetime; the
// animation continues where the previous showing stopped.
class AboutBox {
  public:
    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 240;
    static constexpr int32_t kAnimationX = 105;
    static constexpr int32_t kAnimationY = 55;
    static constexpr int32_t kDefaultRate = 0x00180000;  // 24 pictures per second, 16.16

    AboutBox() = default;
    AboutBox(const AboutBox&) = delete;
    AboutBox& operator=(const AboutBox&) = delete;

    // Prepares the pictures when they are not, then runs the box modally over main_dialog and
    // returns once it is closed. A failed preparation is thrown, and the next showing tries again.
    void show(Window& main_dialog);
    // One period of the animation: asks the window to repaint the animation with the next
    // picture and waits until it has. Runs on the timer's thread.
    void tick(Window& window);
    // The window while the box is shown, else null.
    Window* window() const { return window_; }

    // Pictures per second of the animation, 16.16.
    int32_t rate = kDefaultRate;

    UrlResolver about_resolver;
    LoadedImage about_animation;
    MemorySurface about_background;
    MemorySurface about_frame;
    // The animation's next picture; written by the timer's thread, read when painting.
    std::atomic<int32_t> frame_counter = 0;

  private:
    void prepare();
    void compose_background(PixelFormat format);
    void paint(Window& window);
    static int32_t handle_event(Window& window, void* box, WindowEvent event, intptr_t arg);
    static void handle_tick(Timer& timer, int32_t ticks, void* box);

    Window* window_ = nullptr;
};

}  // namespace tilomat
