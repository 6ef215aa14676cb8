#pragma once

#include <cstdint>
#include <string>

#include "display/image_window.h"
#include "display/toolbar.h"
#include "window/window.h"

namespace tilomat {

class Image;

// The window in which the source is looked at: the picture scaled to fit with a 2-pixel margin
// and centred, and for a picture with more than one frame a toolbar along the bottom. It sizes
// itself to the picture, keeps a minimum size and lays its children out again when resized.
class ImageViewer : public Window {
  public:
    ImageViewer() = default;
    ~ImageViewer();

    void create(Window* parent, const char* title, int32_t x, int32_t y, int32_t width,
                int32_t height, uint32_t style, uint32_t ex_style);
    // The caller keeps the image, which must outlive the viewer's use of it.
    void set_image(Image& image);
    // The client area becomes the picture's size plus the margins and the toolbar, the picture
    // scaled down where the viewer would not fit in the screen's available area.
    void fit();
    void layout();

    ImageWindow& image_window() { return image_window_; }
    Toolbar& toolbar() { return toolbar_; }

  private:
    static int32_t handler(Window& window, void* user_data, WindowEvent event, intptr_t arg);
    void fit_framed();

    ImageWindow image_window_;
    Toolbar toolbar_;
    // fit ran before the window manager framed the viewer.
    bool frame_awaited_ = false;
};

// The main dialog's view command: shows source_image in a viewer titled "Просмотр...", modal
// over main_dialog and centred on the screen, until the user closes it. The image stays the
// caller's. When source_name names an animated GIF, whose source image is its first frame, the
// viewer plays the file's frames instead, looping when the file asks to.
void view_source(Window& main_dialog, Image& source_image, const std::string& source_name = {});

}  // namespace tilomat
