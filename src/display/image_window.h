#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "display/mutex.h"
#include "display/timer.h"
#include "window/window.h"

namespace tilomat {

class DecodedImage;
class Image;

// The events an image window raises on its own chain, argument 0.
constexpr auto kImageAttached = static_cast<WindowEvent>(48);    // set_image installed a picture
constexpr auto kImageClosed = static_cast<WindowEvent>(49);      // close_image removed it
constexpr auto kPlaybackStarted = static_cast<WindowEvent>(50);  // play
constexpr auto kPlaybackPaused = static_cast<WindowEvent>(51);   // pause stopped a running timer
constexpr auto kLoopChanged = static_cast<WindowEvent>(52);      // set_loop changed the flag

// A child window that shows a picture stretched over its client area and plays its frames at the
// picture's own rate, each frame for its own number of ticks of the timer (frame_periods), looping
// or parking on the last frame. The
// picture is decoded in the display's format; the source stays the caller's. The timer thread
// and the GUI thread meet at the current frame, which the mutex guards.
class ImageWindow : public Window {
  public:
    ImageWindow();
    // Times the playback by the clock given rather than the steady clock.
    explicit ImageWindow(Timer::Clock& clock);
    ~ImageWindow();

    void create(Window& parent, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style,
                uint32_t ex_style);
    // Closes any picture first; null leaves none. Nothing plays until play.
    void set_image(Image* source);
    void close_image();
    void play();
    void pause();
    void set_loop(bool on);
    void fit_to_image();
    Size picture_size() const;
    int32_t frame_number();
    // Repaints only when n is not the current frame.
    void go_to_frame(int32_t n);

    bool has_image() const { return image_ != nullptr; }
    bool loop() const { return loop_; }
    int32_t frame_count() const { return frame_count_; }
    // Whether the timer runs or is about to: no pause is requested.
    bool playing() const { return timer_.active() && !timer_.pause_requested(); }

  private:
    static int32_t handler(Window& window, void* user_data, WindowEvent event, intptr_t arg);
    static void tick(Timer& timer, int32_t ticks, void* user_data);
    DecodedImage& image() const;
    void paint();

    std::unique_ptr<DecodedImage> image_;
    std::atomic<bool> loop_ = false;
    int32_t frame_count_ = 0;
    // Ticks until the current frame gives way to the next; the mutex's, as the frame is.
    int32_t periods_left_ = 1;
    // Declared before the timer, so that it outlives the timer's thread, whose ticks lock it.
    Mutex mutex_;
    Timer timer_;
};

}  // namespace tilomat
