#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "window/styles.h"
#include "window/window.h"
#include "window_test_support.h"

namespace tilomat::testing {
namespace {

using E = WindowEvent;

QSize screen() {
    return QGuiApplication::primaryScreen()->geometry().size();
}

class WindowGeometry : public GuiTest {};

class DefaultPosition : public WindowGeometry, public ::testing::WithParamInterface<int32_t> {};

TEST_P(DefaultPosition, CentresOnTheScreenRoundingTowardsMinusInfinity) {
    const int32_t width = GetParam();
    Window window;
    window.create(nullptr, nullptr, kUseDefault, kUseDefault, width, 101, kWsPopup, 0);

    const Rect rect = window.get_window_rect();
    // An odd difference halves downwards, also below zero.
    EXPECT_EQ(rect.x, static_cast<int32_t>(std::floor((screen().width() - width) / 2.0)));
    EXPECT_EQ(rect.y, static_cast<int32_t>(std::floor((screen().height() - 101) / 2.0)));
    EXPECT_EQ(rect.width, width);
}

INSTANTIATE_TEST_SUITE_P(Widths, DefaultPosition, ::testing::Values(321, 320, 0, 1001, 1200));

struct CentreCase {
    Rect over;  // width 0: over the screen
    Size own;
    Point expected;
};

// Each case is laid out against the screen the test runs on, whatever its size.
using MakeCentreCase = CentreCase (*)(QSize screen);

// The window would stick out over the top left corner: it is kept on the screen.
CentreCase pushed_onto_the_screen(QSize) {
    return {{-100, 10, 200, 100}, {300, 200}, {0, 0}};
}
// An odd difference halves downwards.
CentreCase over_the_screen(QSize screen) {
    return {{0, 0, 0, 0}, {301, 200}, {(screen.width() - 301) >> 1, (screen.height() - 200) >> 1}};
}
CentreCase pushed_back_from_the_bottom_right(QSize screen) {
    return {{screen.width() - 100, screen.height() - 150, 200, 100},
            {300, 200},
            {screen.width() - 300, screen.height() - 200}};
}
// Wider than the screen: left where the arithmetic puts it on that axis only.
CentreCase wider_than_the_screen(QSize screen) {
    const int32_t width = screen.width() + 200;
    return {{100, 100, 50, 50}, {width, 200}, {100 + ((50 - width) >> 1), 25}};
}
CentreCase larger_than_the_screen(QSize screen) {
    return {{0, 0, 0, 0}, {screen.width() + 201, screen.height() + 100}, {-101, -50}};
}

class Centre : public WindowGeometry, public ::testing::WithParamInterface<MakeCentreCase> {};

TEST_P(Centre, CentresOverTheReferenceAndStaysOnTheScreen) {
    const CentreCase c = GetParam()(screen());
    Window reference;
    if (c.over.width != 0) {
        reference.create(nullptr, nullptr, c.over.x, c.over.y, c.over.width, c.over.height,
                         kWsPopup, 0);
    }
    Window window;
    window.create(nullptr, nullptr, 5, 5, c.own.width, c.own.height, kWsPopup, 0);

    window.center(c.over.width != 0 ? &reference : nullptr);

    const Rect rect = window.get_window_rect();
    EXPECT_EQ((Point{rect.x, rect.y}), c.expected);
    EXPECT_EQ((Size{rect.width, rect.height}), c.own);
}

INSTANTIATE_TEST_SUITE_P(Cases, Centre,
                         ::testing::Values(pushed_onto_the_screen, over_the_screen,
                                           pushed_back_from_the_bottom_right, wider_than_the_screen,
                                           larger_than_the_screen));

// The frame arrives with the first showing; the outer size asked for before it stays the outer
// size, and a client size asked for stays the client size.
TEST_F(WindowGeometry, SizesAskedForBeforeTheFrameIsKnownHoldOnceItIs) {
    Window outer;
    outer.create(nullptr, nullptr, 10, 20, 300, 200, kWsPopup | kWsOverlappedWindow, 0);
    Window client;
    client.create(nullptr, nullptr, 10, 20, 50, 50, kWsPopup | kWsOverlappedWindow, 0);
    client.set_client_size(120, 80);
    EXPECT_EQ(outer.get_normal_rect(), (Rect{10, 20, 300, 200}));

    outer.show(true);
    client.show(true);

    ASSERT_TRUE(eventually([&] { return outer.get_window_rect().width == 300; }));
    EXPECT_EQ(outer.get_window_rect(), (Rect{10, 20, 300, 200}));
    EXPECT_EQ(outer.get_normal_rect(), (Rect{10, 20, 300, 200}));
    EXPECT_EQ(client.get_client_size(), (Size{120, 80}));
}

// Centring gives the window's own size back: before the frame is known that is the client size,
// which the client keeps when the frame comes.
TEST_F(WindowGeometry, CentringBeforeTheFrameIsKnownKeepsTheClientSize) {
    Window window;
    window.create(nullptr, nullptr, 0, 0, 50, 50, kWsPopup | kWsCaption | kWsSysMenu, 0);
    window.set_client_size(240, 130);

    window.center(nullptr);
    window.show(true);

    eventually([&] { return window.get_window_rect().width != 240; });
    EXPECT_EQ(window.get_client_size(), (Size{240, 130}));
}

QRect available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Off the screen, it comes back inside the available area, frame included once there is one;
// on the screen, it stays exactly where it is.
TEST_F(WindowGeometry, WindowsOutOfReachComeBackInsideTheAvailableArea) {
    const uint32_t style = kWsPopup | kWsOverlappedWindow;
    Window off;
    off.create(nullptr, nullptr, available().right() + 5000, available().bottom() + 3000, 300, 200,
               style, 0);
    Window on;
    on.create(nullptr, nullptr, 30, 40, 300, 200, style, 0);

    off.bring_within_reach();
    on.bring_within_reach();
    off.show(true);
    on.show(true);

    eventually(
        [&] { return off.get_window_rect().width == 300 && off.get_client_size().width != 300; });
    const Rect placed = off.get_window_rect();
    EXPECT_EQ(placed,
              (Rect{available().right() + 1 - 300, available().bottom() + 1 - 200, 300, 200}));
    EXPECT_EQ(on.get_window_rect(), (Rect{30, 40, 300, 200}));
}

// Only a window with a sizing frame may be sized by the user; the program sizes any.
TEST_F(WindowGeometry, WithoutASizingFrameTheUserCannotSizeTheWindow) {
    Window fixed;
    fixed.create(nullptr, nullptr, 0, 0, 200, 100, kWsPopup | kWsCaption | kWsSysMenu, 0);
    Window sizable;
    sizable.create(nullptr, nullptr, 0, 0, 200, 100, kWsPopup | kWsOverlappedWindow, 0);
    fixed.show(true);
    sizable.show(true);

    fixed.set_client_size(150, 90);

    EXPECT_EQ(fixed.get_client_size(), (Size{150, 90}));
    EXPECT_EQ(fixed.widget()->minimumSize(), QSize(150, 90));
    EXPECT_EQ(fixed.widget()->maximumSize(), QSize(150, 90));
    EXPECT_NE(sizable.widget()->minimumSize(), sizable.widget()->maximumSize());
}

TEST_F(WindowGeometry, ClientSizeAndRectanglesFollowTheSetters) {
    Window window;
    window.create(nullptr, nullptr, 0, 0, 10, 10, kWsPopup | kWsCaption | kWsSysMenu, 0);

    window.set_client_size(150, 90);
    EXPECT_EQ(window.get_client_size(), (Size{150, 90}));
    window.set_rect({20, 30, 200, 120});
    EXPECT_EQ(window.get_window_rect(), (Rect{20, 30, 200, 120}));
    window.move_to(40, 50);
    EXPECT_EQ(window.get_window_rect(), (Rect{40, 50, 200, 120}));
    window.set_normal_rect({60, 70, 210, 130});
    EXPECT_EQ(window.get_normal_rect(), (Rect{60, 70, 210, 130}));
}

TEST_F(WindowGeometry, AChildsRectangleIsOnTheScreenAndItsNormalOneInItsParent) {
    Window parent;
    parent.create(nullptr, nullptr, 100, 50, 300, 200, kWsPopup, 0);
    Window child;
    child.create(&parent, nullptr, 10, 20, 30, 40, kWsChild | kWsVisible, 0);

    EXPECT_EQ(child.get_window_rect(), (Rect{110, 70, 30, 40}));
    EXPECT_EQ(child.get_normal_rect(), (Rect{10, 20, 30, 40}));
    child.center(&parent);
    EXPECT_EQ(child.get_normal_rect(), (Rect{135, 80, 30, 40}));
}

TEST_F(WindowGeometry, HandlersMayChangeAProposedRectangle) {
    Window window;
    window.create(nullptr, nullptr, 0, 0, 10, 10, kWsPopup, 0);
    Probe& probe = add_probe(window);
    probe.answer = [](Window&, WindowEvent event, intptr_t arg) {
        auto* proposal = reinterpret_cast<Rect*>(arg);
        if (event == E::Moving) proposal->x += 5;
        if (event == E::Sizing) proposal->height = 77;
        return 0;
    };

    window.set_rect({10, 20, 100, 50});

    EXPECT_EQ(window.get_window_rect(), (Rect{15, 20, 100, 77}));
    EXPECT_THAT(probe.events({E::Moving, E::Sizing}), ::testing::ElementsAre(E::Moving, E::Sizing));
}

TEST_F(WindowGeometry, TrackSizesAnsweredByHandlersLimitTheSize) {
    Window window;
    window.create(nullptr, nullptr, 0, 0, 100, 100, kWsPopup, 0);
    Probe& probe = add_probe(window);
    probe.answer = [](Window&, WindowEvent event, intptr_t arg) {
        auto* size = reinterpret_cast<Point*>(arg);
        if (event == E::MinTrackSize) *size = {120, 90};
        if (event == E::MaxTrackSize) *size = {400, 300};
        return 0;
    };

    window.set_client_size(50, 50);
    EXPECT_EQ(window.get_client_size(), (Size{120, 90}));
    window.set_client_size(1000, 1000);
    EXPECT_EQ(window.get_client_size(), (Size{400, 300}));
    EXPECT_EQ(window.widget()->minimumSize(), QSize(120, 90));
}

struct StateCase {
    uint32_t bits;
    uint32_t expected;
};

class State : public WindowGeometry, public ::testing::WithParamInterface<StateCase> {};

TEST_P(State, SetStateAppliesTheBitsThatGetStateReads) {
    Window window;
    window.create(nullptr, nullptr, 0, 0, 100, 100, kWsPopup | kWsCaption | kWsSysMenu, 0);

    window.set_state(GetParam().bits);

    EXPECT_EQ(window.get_state(), GetParam().expected);
}

using S = WindowState;
INSTANTIATE_TEST_SUITE_P(
    Bits, State,
    ::testing::Values(StateCase{S::Enabled | S::Visible, S::Exists | S::Enabled | S::Visible},
                      StateCase{S::Visible, S::Exists | S::Visible},
                      StateCase{S::Enabled, S::Exists | S::Enabled},
                      StateCase{S::Exists | S::Minimized | S::Enabled | S::Visible,
                                S::Exists | S::Minimized | S::Enabled | S::Visible},
                      StateCase{S::Maximized | S::Enabled | S::Visible,
                                S::Exists | S::Maximized | S::Enabled | S::Visible}));

TEST_F(WindowGeometry, TheNormalRectangleOfAMaximisedWindowIsTheRestoredOne) {
    Window window;
    window.create(nullptr, nullptr, 30, 40, 200, 100,
                  kWsPopup | kWsCaption | kWsSysMenu | kWsMaximizeBox, 0);
    window.show(true);

    window.maximize();

    EXPECT_TRUE(window.is_maximized());
    EXPECT_EQ(window.get_normal_rect(), (Rect{30, 40, 200, 100}));
    window.restore();
    EXPECT_EQ(window.get_window_rect(), (Rect{30, 40, 200, 100}));
}

// Shown maximised or minimised before its frame is known, a window keeps the outer rectangle it
// was given as its normal one, and gets it when restored: stored and shown again, it does not
// grow by its frame each time.
TEST_F(WindowGeometry, AWindowShownMaximisedOrMinimisedKeepsItsNormalRectangle) {
    for (const uint32_t state : {WindowState::Maximized, WindowState::Minimized}) {
        Window window;
        window.create(nullptr, nullptr, 30, 40, 200, 100, kWsPopup | kWsOverlappedWindow, 0);
        window.set_state(state | WindowState::Enabled | WindowState::Visible);
        ASSERT_TRUE(eventually([&] { return window.widget()->isVisible(); }));
        QTest::qWait(200);

        EXPECT_EQ(window.get_normal_rect(), (Rect{30, 40, 200, 100})) << state;
        window.restore();
        // The offscreen platform frames a window but sends no event when it restores one it
        // never resized, so the frame's share comes off only at the next move or resize there.
        if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
            EXPECT_TRUE(eventually([&] {
                return window.get_window_rect() == Rect{30, 40, 200, 100};
            })) << state
                << ": " << window.get_window_rect().width << " x "
                << window.get_window_rect().height;
        }
        EXPECT_EQ(window.get_normal_rect(), (Rect{30, 40, 200, 100})) << state;
    }
}

TEST_F(WindowGeometry, EnablingIsTheWindowsOwnState) {
    Window parent;
    parent.create(nullptr, nullptr, 0, 0, 100, 100, kWsPopup, 0);
    Window child;
    child.create(&parent, nullptr, 0, 0, 10, 10, kWsChild, 0);

    parent.enable(false);

    EXPECT_FALSE(parent.is_enabled());
    EXPECT_TRUE(child.is_enabled());
    EXPECT_FALSE(child.widget()->isEnabled());
}

}  // namespace
}  // namespace tilomat::testing
