/*
 * Builds the strip of buttons from a table and turns their clicks into calls on the attached image
 * window. A click arrives in handler as a Command and goes on to command, which either moves the
 * frame or changes a setting and calls update. update is the one place where stopped_ and paused_
 * are carried over to the check marks and to the playback. Events of the image window come back
 * through image_window_handler, so the strip follows pictures that are attached or closed
 * elsewhere.
 */
#include "display/toolbar.h"

#include "display/image_window.h"
#include "foundation/errors.h"
#include "window/font.h"
#include "window/styles.h"

namespace tilomat {

namespace {

// The sizes leave a 2-pixel edge: the last button ends at 150 + 22 = 172 of 174, and each one at 2
// + 22 = 24 of 26.
constexpr int32_t kWidth = 174;
constexpr int32_t kHeight = 26;
constexpr int32_t kButtonSize = 22;
constexpr int32_t kButtonTop = 2;
constexpr uint32_t kButtonStyle = kWsChild | kWsVisible | kWsClipSiblings;
// The clockwise open circle arrow: the loop symbol, from the font the program ships.
constexpr const char* kLoopSymbol = "\u21BB";
constexpr int32_t kSymbolHeight = 20;

// One button of the strip. The id is also the control id, which comes back as the argument of
// Command; an icon of None selects the loop symbol as text instead.
struct ButtonSpec {
    Toolbar::Button id;
    int32_t x;
    ControlKind kind;
    ButtonIcon icon;
};

// Pairs with small gaps between them: play, pause | first, last | previous, next | loop.
constexpr std::array<ButtonSpec, 7> kButtons{{
    {Toolbar::Play, 2, ControlKind::PushCheck, ButtonIcon::MediaPlay},
    {Toolbar::Pause, 25, ControlKind::PushCheck, ButtonIcon::MediaPause},
    {Toolbar::First, 51, ControlKind::Button, ButtonIcon::MediaSkipBackward},
    {Toolbar::Last, 74, ControlKind::Button, ButtonIcon::MediaSkipForward},
    {Toolbar::Previous, 101, ControlKind::Button, ButtonIcon::MediaSeekBackward},
    {Toolbar::Next, 124, ControlKind::Button, ButtonIcon::MediaSeekForward},
    {Toolbar::Loop, 150, ControlKind::PushCheck, ButtonIcon::None},
}};

// Made on first use and kept for the process, as every toolbar shows the same symbol.
const Font& symbol_font() {
    static Font font;
    if (!font.valid()) font.create(shipped_symbol_font(), kSymbolHeight, 0, 0);
    return font;
}

}  // namespace

Toolbar::~Toolbar() {
    destroy();
}

// Searches the table because buttons_ is in screen order, not id order: Previous has id 5 but
// index 4, Next id 4 but index 5.
Window& Toolbar::button(Button id) {
    for (size_t i = 0; i < kButtons.size(); ++i) {
        if (kButtons[i].id == id) return buttons_[i];
    }
    throw_error(Text::ru("Использование без инициализации"), "IMGWIN_TOOL");
}

void Toolbar::create(Window& parent, int32_t x, int32_t y, uint32_t style, uint32_t ex_style) {
    // The old window's Destroyed detaches the toolbar from its image window.
    destroy();
    image_window_ = nullptr;
    // Created hidden and at a token size, then sized by its client area; it is shown only at the
    // end, when the buttons are in place.
    Window::create(&parent, nullptr, x, y, 1, 1, style & ~kWsVisible, ex_style);
    set_client_size(kWidth, kHeight);
    for (size_t i = 0; i < kButtons.size(); ++i) {
        const ButtonSpec& spec = kButtons[i];
        const bool symbol = spec.icon == ButtonIcon::None;
        buttons_[i].create_native(this, spec.kind, symbol ? kLoopSymbol : nullptr, kButtonStyle, 0,
                                  spec.x, kButtonTop, kButtonSize, kButtonSize, spec.id);
        if (symbol) {
            buttons_[i].set_font(symbol_font());
        } else {
            buttons_[i].set_button_icon(spec.icon);
        }
    }
    // Last created first, so that the group's list runs in screen order from its head.
    for (size_t i = kButtons.size(); i-- > 0;)
        focus_group_.add(buttons_[i], true);
    add_handler(handler, nullptr);
    // No image window is attached yet, so this disables every button but loop.
    update();
    if ((style & kWsVisible) != 0) show(true);
}

void Toolbar::set_image_window(ImageWindow* image_window) {
    if (widget() == nullptr)
        throw_error(Text::ru("Использование без инициализации"), "IMGWIN_TOOL");
    // Unsubscribes from the old window first, so that its events no longer reach this toolbar.
    if (image_window_ != nullptr) image_window_->remove_handler(image_window_handler, this);
    stopped_ = true;
    image_window_ = image_window;
    paused_ = false;
    if (image_window_ != nullptr) {
        image_window_->add_handler(image_window_handler, this);
        // Takes over a playback already under way; with stopped_ left true, the update below would
        // pause it.
        if (image_window_->has_image() && image_window_->playing()) stopped_ = false;
    }
    update();
}

void Toolbar::update() {
    if (widget() == nullptr) return;
    const bool active = image_window_ != nullptr && image_window_->has_image();
    // Every button but loop.
    for (size_t i = 0; i + 1 < kButtons.size(); ++i)
        buttons_[i].enable(active);
    if (!active) {
        for (Button id : {Play, Pause, Loop})
            button(id).set_button_check(0);
        return;
    }
    // Play and Pause can both be down: playback is then started but held.
    button(Play).set_button_check(stopped_ ? 0 : 1);
    button(Pause).set_button_check(paused_ ? 1 : 0);
    button(Loop).set_button_check(image_window_->loop() ? 1 : 0);
    // The events that play and pause raise are ignored by image_window_handler, so update does not
    // call itself again.
    if (!stopped_ && !paused_) {
        image_window_->play();
    } else {
        image_window_->pause();
    }
}

void Toolbar::command(int32_t id) {
    ImageWindow& image_window = *image_window_;
    switch (id) {
        case Play:
            stopped_ = !stopped_;
            // Paused first, so that no tick moves the picture on after the rewind.
            update();
            if (stopped_) image_window.go_to_frame(0);
            break;
        case Pause:
            // Pressed while stopped, this only sets the flag, and a later Play stays held until
            // Pause is released.
            paused_ = !paused_;
            update();
            break;
        case First:
            image_window.go_to_frame(0);
            break;
        case Last:
            image_window.go_to_frame(image_window.frame_count() - 1);
            break;
        case Next:
            step(1);
            break;
        case Previous:
            step(-1);
            break;
        case Loop:
            image_window.set_loop(!image_window.loop());
            // With the flags at playing, this also resumes a timer that parked itself on the last
            // frame, so turning loop on carries the playback round to frame 0.
            update();
            break;
        default:
            break;
    }
}

// One frame on or back; past either end only with loop on.
void Toolbar::step(int32_t by) {
    ImageWindow& image_window = *image_window_;
    const int32_t count = image_window.frame_count();
    int32_t n = image_window.frame_number() + by;
    // With 5 frames and loop on, a step on from frame 4 gives 5 and wraps to 0, and a step back
    // from 0 gives -1 and wraps to 4. With loop off both are dropped below.
    if (image_window.loop()) {
        if (n >= count) n = 0;
        if (n < 0) n = count - 1;
    }
    if (n < 0 || n >= count) return;
    image_window.go_to_frame(n);
}

int32_t Toolbar::handler(Window& window, void*, WindowEvent event, intptr_t arg) {
    auto& toolbar = static_cast<Toolbar&>(window);
    switch (event) {
        case WindowEvent::Destroyed:
            // Also removes the toolbar's handler, so the image window keeps no pointer to it.
            toolbar.set_image_window(nullptr);
            toolbar.focus_group_.clear();
            break;
        case WindowEvent::FocusGained:
            toolbar.button(Play).set_focus();
            break;
        case WindowEvent::Command:
            // This check is what lets command and step use image_window_ without testing it.
            if (toolbar.image_window_ != nullptr) toolbar.command(static_cast<int32_t>(arg));
            break;
        default:
            break;
    }
    return 0;
}

int32_t Toolbar::image_window_handler(Window&, void* user_data, WindowEvent event, intptr_t) {
    auto& toolbar = *static_cast<Toolbar*>(user_data);
    if (event == WindowEvent::Destroyed) {
        toolbar.set_image_window(nullptr);
    } else if (event == kImageAttached || event == kImageClosed) {
        // The flags outlive a change of picture: while Play is down and Pause is not, a newly
        // attached picture starts at once.
        toolbar.update();
    }
    return 0;
}

}  // namespace tilomat
