#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/geometry.h"
#include "foundation/handler_chain.h"

class QSize;
class QWidget;

namespace tilomat {

class Binding;
class Font;
struct PaintLink;
enum class NativeKind : uint8_t;
struct DialogTemplate;

// The numbered events a window raises on its handler chain. The numbers are fixed: handlers and
// the image window's own events (48 and up) rely on them.
enum class WindowEvent : int32_t {
    CloseQuery = 0,       // non-zero refuses the close
    Destroying = 1,       // before the native window goes
    Destroyed = 2,        // the native window goes; the handle is null afterwards
    SystemCommand = 3,    // a system-menu item: its id
    CommandRaw = 4,       // every command message: CommandMessage*
    Paint = 5,            // non-zero: painted
    EraseBackground = 6,  // 0: the window's own fill; -1: left as it is; other: erased
    Sized = 7,
    Moved = 8,
    Shown = 9,
    Hidden = 10,
    Moving = 11,  // Rect* of the proposed outer rectangle, writable
    Sizing = 12,  // the same Rect*
    TimerMessage = 13,
    MenuLoopEntered = 14,
    MenuLoopLeft = 15,
    MenuCommand = 17,  // a menu item: its id, before Command
    ContextMenu = 18,  // Point* on the screen; non-zero keeps the system menu shut
    FocusGained = 19,
    FocusLost = 20,
    MinTrackSize = 21,  // Point* of the smallest size, writable
    MaxTrackSize = 22,  // Point* of the largest size, writable
    LeftDoubleClick = 23,
    KeyDown = 28,  // the virtual-key code
    LeftButtonUp = 29,
    RightButtonUp = 30,
    LeftButtonDown = 31,  // Point* in client coordinates
    RightButtonDown = 32,
    MouseMove = 33,
    MouseWheel = 38,  // WheelMessage*; non-zero: taken, not passed on to the parent
    Command = 45,     // a button click or a menu item: the id
    EditUpdate = 46,  // an edit's text changed: its id
    ComboSelectionOk = 47,
};

// What CommandRaw points at: the command word (notification code high, id low) and the control
// that sent it, 0 for a menu item.
struct CommandMessage {
    uint32_t wparam;
    uintptr_t lparam;
};

// What MouseWheel points at: the pointer in client coordinates, the turn (120 a notch, positive
// away from the user) and the key-state flags of a mouse message.
struct WheelMessage {
    Point at;
    int32_t delta;
    int32_t key_state;
};
constexpr int32_t kWheelNotch = 120;

// Notification codes of command messages.
constexpr uint16_t kClicked = 0;
constexpr uint16_t kComboSelectionOk = 9;
constexpr uint16_t kEditChange = 0x0300;
constexpr uint16_t kEditUpdate = 0x0400;

// get_state and set_state bits.
struct WindowState {
    static constexpr uint32_t Exists = 1;
    static constexpr uint32_t Minimized = 2;
    static constexpr uint32_t Maximized = 4;
    static constexpr uint32_t Enabled = 8;
    static constexpr uint32_t Visible = 16;
};

// What a native window is: a framework window, or one of the controls a dialog is built from.
// A push check looks like a push button and holds a check state that the program sets: a click
// reports, it does not toggle.
// A ComboBox is a drop-down list whose text holds its items, one per line.
enum class ControlKind : uint8_t {
    Standard,
    Button,
    CheckBox,
    Edit,
    Static,
    GroupBox,
    PushCheck,
    ComboBox
};

// The platform's standard pictures a button can show instead of its text.
enum class ButtonIcon : uint8_t {
    None,
    MediaPlay,
    MediaPause,
    MediaSkipBackward,
    MediaSkipForward,
    MediaSeekBackward,
    MediaSeekForward,
};

class Window;
using WindowHandler = int32_t (*)(Window& window, void* user_data, WindowEvent event, intptr_t arg);

// One native window (a QWidget) bound to this object. Everything that happens to the widget
// arrives as numbered events on the handler chain, newest handler first; behaviour is composed
// from handlers, not from subclasses. GUI thread only, except invalidate and update.
class Window {
  public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creation first destroys whatever the object held and drops its handlers. x or y of
    // kUseDefault centres the window on the screen.
    void create(Window* parent, const char* title, int32_t x, int32_t y, int32_t width,
                int32_t height, uint32_t style, uint32_t ex_style);
    // Any kind of native window; a control sends its commands with id to its parent.
    void create_native(Window* parent, ControlKind kind, const char* title, uint32_t style,
                       uint32_t ex_style, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t id);
    // A modeless dialog built from a template.
    void create_dialog(Window* parent, const DialogTemplate& dialog_template);
    // Raises Destroying, destroys the native window (Destroyed for it and every bound window
    // inside it) and empties the handler chain, bound or not.
    void destroy();

    void add_handler(WindowHandler handler, void* user_data);
    void remove_handler(WindowHandler handler, void* user_data);
    // Calls every handler, newest first; the newest non-zero answer is the result. A handler's
    // error is collected and the walk goes on; it stops when a handler destroyed the window.
    int32_t dispatch(WindowEvent event, intptr_t arg);
    // The command message a control or a menu item sends its window: CommandRaw, then MenuCommand
    // for a menu item, then Command, EditUpdate or ComboSelectionOk. Returns whether the code
    // was one of those three.
    bool send_command(uint16_t id, uint16_t code, uintptr_t source);

    // The native window, null when none is bound.
    QWidget* widget() const { return widget_; }

    // Runs a nested loop with the owner disabled until the window goes or post_quit ends it;
    // returns the loop's code.
    int32_t run_modal();

    void set_title(const char* text);
    // The program's icon with that number; a number without an icon leaves the default one.
    void set_icon(int32_t icon_id);
    void set_font(const Font& font);
    void set_default_font();
    uint32_t get_style() const;

    // Shown without being activated.
    void show(bool visible);
    void enable(bool on);
    void maximize();
    void minimize();
    void restore();
    bool is_visible() const;
    bool is_enabled() const;
    bool is_maximized() const;
    bool is_minimized() const;
    uint32_t get_state() const;
    void set_state(uint32_t bits);
    void set_focus();
    bool has_focus() const;
    void bring_to_top();

    // Rectangles are outer rectangles in screen pixels of the primary screen (a child's normal
    // rectangle in its parent's client coordinates).
    Size get_client_size() const;
    void set_client_size(int32_t width, int32_t height);
    Rect get_window_rect() const;
    Rect get_normal_rect() const;
    void set_rect(const Rect& rect);
    void set_normal_rect(const Rect& rect);
    void move_to(int32_t x, int32_t y);
    // Centres over another window, or over the screen when over is null, kept on the screen.
    void center(const Window* over);
    // A window whose caption is off every screen, or which shows too little of itself (as a
    // rectangle stored before the screens changed may), moves into the nearest screen's
    // available area, frame included once the window manager has framed it. Its size stays.
    void bring_within_reach();
    // Both may be called from any thread. From another thread they only post a request: the GUI
    // thread finds the widget and its client area when the request arrives, and a window gone by
    // then is left alone. update returns once the window has been painted (a shown window that
    // the window system has not exposed yet paints at its exposure), or at once when it is
    // hidden or gone. Its wait on another thread ends early when that thread's wait token
    // (current_wait_token) is stopped: that is how a timer's pause and stop get a tick out of it
    // without the GUI thread having to process events while it waits for the tick.
    void invalidate(const Rect* rect, bool erase);
    void update();
    // Runs work on the GUI thread once the events now being handled are over, if the window
    // still lives then; its errors are shown as a handler's are.
    void after_events(std::function<void(Window&)> work);

    // Dialog items, addressed by control id.
    QWidget* get_item(int32_t id) const;
    void set_item_text(int32_t id, const char* text);
    // Copies at most size - 1 bytes, cut at a character boundary, and a terminating zero;
    // returns the bytes copied. A null buffer gives item_text_length.
    int32_t get_item_text(int32_t id, char* buffer, int32_t size) const;
    int32_t item_text_length(int32_t id) const;
    // Sets the text only when it differs, so that an unchanged edit raises no EditUpdate.
    void set_item_text_if_changed(int32_t id, const char* text);
    // 0 unchecked, 1 checked, anything else indeterminate; get_check reads -1 for indeterminate.
    // A plain push button is never checked, and refuses a check state.
    void set_check(int32_t id, int32_t state);
    int32_t get_check(int32_t id) const;
    // The same for this window, a check box or a push check.
    void set_button_check(int32_t state);
    void set_button_icon(ButtonIcon icon);
    void enable_item(int32_t id, bool on);
    // The chosen item of a drop-down list, from 0. Setting it is the program's doing: no
    // command follows; the user's choice raises ComboSelectionOk.
    void set_selection(int32_t id, int32_t index);
    int32_t get_selection(int32_t id) const;

  private:
    friend class Binding;

    enum Change : uint8_t { Move = 1, Resize = 2 };

    QWidget* native() const;
    void attach(QWidget* widget, NativeKind kind, QWidget* owner, uint32_t style);
    void position(Rect proposal, uint8_t change);
    void apply_track_sizes();
    void resize_outer(Size outer);
    bool frame_awaited() const;
    bool reported_size_unchanged(Size outer) const;
    bool fixed_size() const;
    void resize_client(Size outer, QSize extra);
    void place_top_level(const Rect& outer);
    void move_outer(Point at);
    void settle_frame();
    static Point centred(const Rect& reference, Size own);
    void unbind();
    // A paint pass of the widget is done, or none will come: ends the updates waiting for it.
    void painted();

    QWidget* widget_ = nullptr;
    const std::shared_ptr<PaintLink> paint_link_;
    HandlerChain handlers_;
    uint32_t style_ = 0;
    // A top-level window gets its frame from the window manager only once it is shown; until
    // then the outer size asked for waits here, and the frame's share comes off when it is known.
    std::optional<Size> awaited_outer_;
    std::optional<Point> awaited_at_;
    // The area bring_within_reach moved the window into, and what center centred it over,
    // before its frame was known.
    std::optional<Rect> reach_area_;
    std::optional<Rect> centring_reference_;
};

}  // namespace tilomat
