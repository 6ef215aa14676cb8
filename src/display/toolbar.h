#pragma once

#include <array>
#include <cstdint>

#include "display/focus_group.h"
#include "window/window.h"

namespace tilomat {

class ImageWindow;

// A 174 × 26 strip of seven buttons that drives an image window: play/stop and pause (push-like
// check buttons), first, last, previous and next frame, and loop (a push-like check button).
// It keeps its own stopped and paused flags and sets the image window playing or paused from
// them; the image window's events keep it in step. Tab moves the focus forward along the strip.
class Toolbar : public Window {
  public:
    // Control ids of the buttons, which are also their commands.
    enum Button : int32_t {
        Play = 0,
        Pause = 1,
        First = 2,
        Last = 3,
        Next = 4,
        Previous = 5,
        Loop = 6
    };

    Toolbar() = default;
    ~Toolbar();

    void create(Window& parent, int32_t x, int32_t y, uint32_t style, uint32_t ex_style);
    void set_image_window(ImageWindow* image_window);
    // Brings the buttons and the image window's playing state in line with the flags.
    void update();

    Window& button(Button id);

  private:
    static int32_t handler(Window& window, void* user_data, WindowEvent event, intptr_t arg);
    static int32_t image_window_handler(Window& window, void* user_data, WindowEvent event,
                                        intptr_t arg);
    void command(int32_t id);
    void step(int32_t by);

    ImageWindow* image_window_ = nullptr;
    // In the order of creation, which is the order on the screen.
    std::array<Window, 7> buttons_;
    FocusGroup focus_group_;
    bool stopped_ = true;
    bool paused_ = false;
};

}  // namespace tilomat
