/*
 * Drives one Window through Qt input, direct dispatch and its own setters, and checks which
 * WindowEvents reach its handlers, in what order and with what argument. The shared fixture
 * creates a hidden popup before the test body; probes added to it record events and may answer
 * them through a lambda. Handlers run newest first, so the order of the add_probe calls decides
 * who hears an event before whom. The checks then read the recorded events, the message boxes
 * shown and the window's state. Tests that need a visible window call show(true) before sending
 * input, and those that wait on the window system poll with eventually.
 */
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include "foundation/errors.h"
#include "window/font.h"
#include "window/key_codes.h"
#include "window/styles.h"
#include "window/window.h"
#include "window_test_support.h"

namespace tilomat::testing {
namespace {

using E = WindowEvent;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The window is created without kWsVisible, and probes join it afterwards, so what they record
// starts after creation.
class WindowEvents : public GuiTest {
  protected:
    // Other tests rely on the 120 by 80 size: they render exactly that area, read the pixel at
    // (119, 79) as its last corner, and press at (100, 70) inside it.
    void SetUp() override { window.create(nullptr, "окно", 10, 10, 120, 80, kWsPopup, 0); }

    // As a fixture member it outlives the locals of a test body. A lambda that captures such
    // locals by reference must not touch them for events that can still come when the window goes
    // away.
    Window window;
};

struct AnswerCase {
    std::vector<int32_t> answers;  // oldest handler first
    // What dispatch returns for the whole walk; 0 when no handler gave another answer.
    int32_t result;
};

class DispatchResult : public WindowEvents, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(DispatchResult, NewestNonZeroAnswerWinsAndEveryHandlerRuns) {
    std::vector<Probe*> probes;
    for (const int32_t answer : GetParam().answers) {
        Probe& probe = add_probe(window);
        // The answer is captured by value because the loop variable is gone by the time dispatch
        // runs.
        probe.answer = [answer](Window&, WindowEvent, intptr_t) { return answer; };
        // The pointers are used after further add_probe calls, so a probe must keep its address
        // when more are added.
        probes.push_back(&probe);
    }
    EXPECT_EQ(window.dispatch(E::KeyDown, 65), GetParam().result);
    // A count of 1 on the older probes too shows that a non-zero answer does not cut the walk
    // short.
    for (const Probe* probe : probes)
        EXPECT_EQ(probe->count(E::KeyDown), 1);
}

// With {5, 0, 3} the newest handler says 3 and wins over 5; with {7, 0} the newest says 0, which
// counts as no answer, so the older 7 stands. The -1 case shows that the test is for non-zero, not
// for positive.
INSTANTIATE_TEST_SUITE_P(Answers, DispatchResult,
                         ::testing::Values(AnswerCase{{7, 9}, 9}, AnswerCase{{7, 0}, 7},
                                           AnswerCase{{5, 0, 3}, 3}, AnswerCase{{0, 0}, 0},
                                           AnswerCase{{-1, 0}, -1}));

TEST_F(WindowEvents, ThrowingHandlerLetsOthersRunAndIsShownOnceTheEventIsDone) {
    Probe& older = add_probe(window);
    // Starts at a number of boxes the test cannot reach, so the 0 expected below proves that the
    // older handler ran and looked.
    size_t boxes_while_handling = 99;
    older.answer = [&](Window&, WindowEvent event, intptr_t) {
        if (event == E::LeftButtonDown) boxes_while_handling = boxes.shown().size();
        return 0;
    };
    // Added second, so it throws before the older handler has its turn; the older one's counts
    // then show that the walk goes on past an exception.
    Probe& newer = add_probe(window);
    newer.answer = [](Window&, WindowEvent event, intptr_t) -> int32_t {
        if (event == E::LeftButtonDown) throw_error("Сбой обработчика", "TEST");
        if (event == E::LeftButtonUp) throw_system_code(2);
        return 0;
    };
    window.show(true);

    // One click is a press and a release, so the newer handler throws twice, once per event, and
    // the two boxes must come in that order.
    QTest::mouseClick(window.widget(), Qt::LeftButton, {}, QPoint(5, 6));

    EXPECT_EQ(older.count(E::LeftButtonDown), 1);
    EXPECT_EQ(older.count(E::LeftButtonUp), 1);
    // No box was up while the older handler ran: the error is held until the walk ends, so a modal
    // box cannot open in the middle of it.
    EXPECT_EQ(boxes_while_handling, 0u);
    EXPECT_THAT(boxes.shown(), ElementsAre(Box{"Ошибка (TEST)", "Сбой обработчика"},
                                           Box{"Системная ошибка", "No such file or directory"}));
}

TEST_F(WindowEvents, HandlerDestroyingTheWindowDuringPaintEndsTheWalk) {
    // Comes after the destroyer in the walk, so its Paint count of 0 below shows that the walk
    // stopped when the window went.
    Probe& older = add_probe(window);
    Probe& destroyer = add_probe(window);
    destroyer.answer = [](Window& w, WindowEvent event, intptr_t) {
        if (event == E::Paint) w.destroy();
        return 0;
    };

    render(window, QRect(0, 0, 120, 80), Qt::blue);

    EXPECT_EQ(window.widget(), nullptr);
    EXPECT_EQ(older.count(E::Paint), 0);
    // Only a superset is asked for, since painting raises other events as well, such as
    // EraseBackground before Paint.
    EXPECT_THAT(destroyer.events(), ::testing::IsSupersetOf({E::Paint, E::Destroying}));
    // The destroyer still hears the end of the window it destroyed from inside its own call, and
    // nothing follows Destroyed.
    EXPECT_EQ(destroyer.events().back(), E::Destroyed);
    EXPECT_TRUE(boxes.shown().empty());
}

// Work left for after the event runs once the event is over, its error shown as a handler's;
// when the window is destroyed in the same event (its widget deleted later), it never runs.
TEST_F(WindowEvents, WorkAfterTheEventRunsOnlyWhileTheWindowLives) {
    for (const bool destroyed : {false, true}) {
        // A fresh window for each pass: creating again drops the handlers of the window before it,
        // so a pass starts with its own probe alone.
        window.create(nullptr, "окно", 10, 10, 120, 80, kWsPopup, 0);
        Probe& probe = add_probe(window);
        int32_t runs = 0;
        // Set to -1 to tell a handler that did not run from one that ran and saw the work still
        // waiting, which leaves 0.
        int32_t runs_during_event = -1;
        probe.answer = [&](Window& w, WindowEvent event, intptr_t) {
            if (event != E::LeftButtonDown) return 0;
            w.after_events([&runs](Window& later) {
                ++runs;
                EXPECT_NE(later.widget(), nullptr);
                throw_error("Сбой после события", "TEST");
            });
            runs_during_event = runs;
            // The work is already registered at this point, so this pass checks that destroying
            // the window discards it.
            if (destroyed) w.destroy();
            return 0;
        };
        window.show(true);

        QTest::mousePress(window.widget(), Qt::LeftButton, {}, QPoint(5, 6));
        // Gives posted work its chance to run, so that 0 runs in the destroyed pass means dropped,
        // not merely late.
        QApplication::processEvents();

        EXPECT_EQ(runs_during_event, 0) << destroyed;
        EXPECT_EQ(runs, destroyed ? 0 : 1) << destroyed;
        EXPECT_EQ(boxes.shown().size(), 1u) << destroyed;  // the first pass's box alone
        // In the destroyed pass the window is already gone, so a second destroy has to be
        // harmless.
        window.destroy();
    }
    EXPECT_THAT(boxes.shown(), ElementsAre(Box{"Ошибка (TEST)", "Сбой после события"}));
}

TEST_F(WindowEvents, HandlerMayRemoveItselfDuringTheWalk) {
    Probe& older = add_probe(window);
    Probe& leaving = add_probe(window);
    leaving.answer = [&leaving](Window& w, WindowEvent, intptr_t) {
        // A handler is known by its function together with its data pointer; probes share
        // probe_handler, so the pointer is what singles this one out.
        w.remove_handler(probe_handler, &leaving);
        return 0;
    };

    // In the first walk both probes run and the newer one leaves; in the second just the older one
    // is left. That gives counts of 2 and 1, and shows that the removal did not make the first
    // walk skip the older probe.
    window.dispatch(E::KeyDown, 9);
    window.dispatch(E::KeyDown, 9);

    EXPECT_EQ(older.count(E::KeyDown), 2);
    EXPECT_EQ(leaving.count(E::KeyDown), 1);
    // Removing a handler that is no longer there is an error, not a silent no-op.
    EXPECT_EQ(thrown_by([&] { window.remove_handler(probe_handler, &leaving); }),
              error("Ошибка общей цепи", "STACK"));
}

TEST_F(WindowEvents, RefusedCloseKeepsTheWindow) {
    Probe& probe = add_probe(window);
    // The comparison turns into 1 for CloseQuery and 0 for other events; a non-zero answer to
    // CloseQuery refuses the close.
    probe.answer = [](Window&, WindowEvent event, intptr_t) { return event == E::CloseQuery; };
    window.show(true);

    window.widget()->close();

    ASSERT_NE(window.widget(), nullptr);
    EXPECT_TRUE(window.is_visible());
    // Filtered to the closing events, so those raised by show do not matter. A lone CloseQuery
    // means that destruction did not even begin.
    EXPECT_THAT(probe.events({E::CloseQuery, E::Destroying, E::Destroyed}),
                ElementsAre(E::CloseQuery));
}

TEST_F(WindowEvents, UnrefusedCloseDestroysTheWindow) {
    // No answer is set, so nothing refuses the query and the close goes through.
    Probe& probe = add_probe(window);
    window.show(true);

    window.widget()->close();

    EXPECT_EQ(window.widget(), nullptr);
    EXPECT_THAT(probe.events({E::CloseQuery, E::Destroying, E::Destroyed}),
                ElementsAre(E::CloseQuery, E::Destroying, E::Destroyed));
    // The Exists bit is cleared too, so a window without a widget reads as plain 0.
    EXPECT_EQ(window.get_state(), 0u);
}

// The owner of a modal run is disabled while the run needs it.
TEST_F(WindowEvents, ADisabledWindowIsNotClosed) {
    Probe& probe = add_probe(window);
    window.show(true);
    window.enable(false);

    window.widget()->close();

    ASSERT_NE(window.widget(), nullptr);
    // The close is turned down before handlers are asked, so they cannot allow it while the window
    // is disabled.
    EXPECT_EQ(probe.count(E::CloseQuery), 0);
    // The same close succeeds once the window is enabled, which shows that being disabled was what
    // stopped it.
    window.enable(true);
    window.widget()->close();
    EXPECT_EQ(window.widget(), nullptr);
}

TEST_F(WindowEvents, CreatingAgainDropsTheOldHandlersAfterTheirLastEvents) {
    Probe& old_handler = add_probe(window);

    window.create(nullptr, nullptr, 0, 0, 50, 50, kWsPopup, 0);

    // Replacing the window is not a close: no CloseQuery is raised, so a handler has no chance to
    // refuse it.
    EXPECT_THAT(old_handler.events(), ElementsAre(E::Destroying, E::Destroyed));
    EXPECT_NE(window.widget(), nullptr);
    EXPECT_EQ(window.dispatch(E::KeyDown, 1), 0);
    EXPECT_EQ(old_handler.count(E::KeyDown), 0);
}

TEST_F(WindowEvents, DestroyingAParentRaisesDestroyedOnItsChildrenAfterIt) {
    std::vector<std::string> order;
    Window child;
    child.create(&window, nullptr, 5, 5, 20, 20, kWsChild | kWsVisible, 0);
    // Passed to the handler as its data pointer; both instances write to one list, which gives the
    // order across the two windows.
    struct Named {
        std::vector<std::string>* order;
        std::string name;
    };
    Named parent_name{&order, "parent"};
    Named child_name{&order, "child"};
    // Takes its state through data instead of a capture, so the one function can serve both
    // windows.
    const WindowHandler note = [](Window&, void* data, WindowEvent event, intptr_t) -> int32_t {
        auto* named = static_cast<Named*>(data);
        if (event == E::Destroyed) named->order->push_back(named->name);
        return 0;
    };
    window.add_handler(note, &parent_name);
    child.add_handler(note, &child_name);

    window.destroy();

    EXPECT_THAT(order, ElementsAre("parent", "child"));
    // The child's Window object outlives its native widget, which went with the parent's, and must
    // not keep a pointer to it.
    EXPECT_EQ(child.widget(), nullptr);
}

struct CommandCase {
    uint16_t code;
    bool from_control;
    std::vector<WindowEvent> events;
    // Whether the code meant something to the window, not whether a handler answered: the probe
    // here returns 0 in all cases.
    bool handled;
};

class CommandOrder : public WindowEvents, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandOrder, RaisesTheRawCommandFirstThenWhatTheCodeMeans) {
    Probe& probe = add_probe(window);
    CommandMessage raw{};
    probe.answer = [&raw](Window&, WindowEvent event, intptr_t arg) {
        // The argument is a pointer to the message, so the contents are copied while the handler
        // runs.
        if (event == E::CommandRaw) raw = *reinterpret_cast<CommandMessage*>(arg);
        return 0;
    };
    // Any non-zero source stands for a control; 0 means that the command came from a menu.
    const uintptr_t source = GetParam().from_control ? 0x1234 : 0;

    EXPECT_EQ(window.send_command(1002, GetParam().code, source), GetParam().handled);

    EXPECT_THAT(probe.events(), ElementsAreArray(GetParam().events));
    // The code fills the upper 16 bits and the id the lower ones: code 0x0300 with id 1002 (0x3EA)
    // gives 0x030003EA.
    EXPECT_EQ(raw.wparam, (uint32_t{GetParam().code} << 16) | 1002u);
    EXPECT_EQ(raw.lparam, source);
    // Starts at 1 because the first event is the raw command, whose argument is a pointer; the
    // ones after it carry the id.
    for (size_t i = 1; i < probe.seen.size(); ++i)
        EXPECT_EQ(probe.seen[i].arg, 1002);
}

// Code 0 raises MenuCommand as well as Command when there is no source, but Command alone from a
// control. Code 0x0300 has no event of its own, so just the raw command is seen and send_command
// returns false.
INSTANTIATE_TEST_SUITE_P(
    Codes, CommandOrder,
    ::testing::Values(CommandCase{0, false, {E::CommandRaw, E::MenuCommand, E::Command}, true},
                      CommandCase{0, true, {E::CommandRaw, E::Command}, true},
                      CommandCase{0x0400, true, {E::CommandRaw, E::EditUpdate}, true},
                      CommandCase{0x0300, true, {E::CommandRaw}, false},
                      CommandCase{9, true, {E::CommandRaw, E::ComboSelectionOk}, true}));

struct EraseCase {
    int32_t answer;
    bool filled_grey;
};

class EraseBackground : public WindowEvents, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(EraseBackground, OnlyAnUnansweredEraseFillsLightGrey) {
    Probe& probe = add_probe(window);
    const int32_t answer = GetParam().answer;
    // Answers the erase alone, so that painting goes on as usual whatever the case says.
    probe.answer = [answer](Window&, WindowEvent event, intptr_t) {
        return event == E::EraseBackground ? answer : 0;
    };

    // Blue lies under the window, so it shows through wherever the window did not fill its
    // background.
    const QImage shown = render(window, QRect(0, 0, 120, 80), Qt::blue);

    const QColor expected = GetParam().filled_grey ? QColor(192, 192, 192) : QColor(Qt::blue);
    EXPECT_EQ(shown.pixelColor(0, 0), expected);
    // The opposite corner is checked too, which shows that the fill, or its absence, reaches
    // across the whole client area.
    EXPECT_EQ(shown.pixelColor(119, 79), expected);
    EXPECT_THAT(probe.events({E::EraseBackground, E::Paint}),
                ElementsAre(E::EraseBackground, E::Paint));
}

INSTANTIATE_TEST_SUITE_P(Answers, EraseBackground,
                         ::testing::Values(EraseCase{0, true}, EraseCase{-1, false},
                                           EraseCase{5, false}));

TEST_F(WindowEvents, MouseEventsCarryClientPointsAndKeysTheirCodes) {
    std::vector<std::pair<WindowEvent, Point>> points;
    std::vector<intptr_t> keys;
    Probe& probe = add_probe(window);
    probe.answer = [&](Window&, WindowEvent event, intptr_t arg) {
        // Relies on the enumerators from LeftButtonUp to MouseMove being mouse events that carry a
        // Point. An event with another kind of argument placed between them would be misread here.
        if (event >= E::LeftButtonUp && event <= E::MouseMove) {
            points.emplace_back(event, *reinterpret_cast<Point*>(arg));
        }
        if (event == E::KeyDown) keys.push_back(arg);
        return 0;
    };
    window.show(true);
    QWidget* widget = window.widget();

    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(3, 4));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(3, 4));
    QTest::mousePress(widget, Qt::RightButton, {}, QPoint(100, 70));
    QTest::mouseRelease(widget, Qt::RightButton, {}, QPoint(100, 70));
    // Sent rather than made by moving the pointer, which a real X server delivers only once the
    // window is mapped under it.
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 40), widget->mapToGlobal(QPointF(50, 40)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    // Framework windows take no double clicks: the second click is a press again.
    QTest::mouseDClick(widget, Qt::LeftButton, {}, QPoint(7, 8));
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_A, Qt::Key_7, Qt::Key_F1,
                        Qt::Key_Left, Qt::Key_Escape}) {
        QTest::keyPress(widget, key);
    }

    // Looks for the pair anywhere in the list, so extra mouse events from the window system do not
    // fail the test.
    const auto has = [&](WindowEvent event, Point at) {
        return std::find(points.begin(), points.end(), std::pair{event, at}) != points.end();
    };
    EXPECT_TRUE(has(E::LeftButtonDown, {3, 4}));
    EXPECT_TRUE(has(E::LeftButtonUp, {3, 4}));
    EXPECT_TRUE(has(E::RightButtonDown, {100, 70}));
    EXPECT_TRUE(has(E::RightButtonUp, {100, 70}));
    EXPECT_TRUE(has(E::MouseMove, {50, 40}));
    EXPECT_TRUE(has(E::LeftButtonDown, {7, 8}));
    EXPECT_EQ(probe.count(E::LeftDoubleClick), 0);
    // These are Windows virtual key codes. Tab and Backtab both arrive as 9, so a handler has to
    // look at Shift to tell them apart.
    EXPECT_THAT(keys, ElementsAre(9, 9, 0x41, 0x37, 0x70, 0x25, 0x1B));
}

TEST_F(WindowEvents, TheWheelCarriesItsPointTurnAndKeys) {
    std::vector<WheelMessage> wheels;
    Probe& probe = add_probe(window);
    probe.answer = [&](Window&, WindowEvent event, intptr_t arg) {
        if (event == E::MouseWheel) wheels.push_back(*reinterpret_cast<WheelMessage*>(arg));
        return 0;
    };
    QWidget* widget = window.widget();

    for (const auto& [delta, modifiers] :
         {std::pair{120, Qt::ControlModifier}, std::pair{-240, Qt::ShiftModifier}}) {
        // The turn is given as an angle, with the pixel delta left empty. The event goes straight
        // to the widget, so the window need not be shown.
        QWheelEvent wheel(QPointF(31, 22), widget->mapToGlobal(QPointF(31, 22)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget, &wheel);
    }

    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0].at, (Point{31, 22}));
    EXPECT_EQ(wheels[0].delta, 120);
    // Ctrl is 0x08 and Shift 0x04 in the key state, while the turn keeps its sign and size: -240
    // stays -240.
    EXPECT_EQ(wheels[0].key_state, 0x08);
    EXPECT_EQ(wheels[1].delta, -240);
    EXPECT_EQ(wheels[1].key_state, 0x04);
}

// Handlers tell Ctrl+0 from 0 by the keyboard's state while the key is handled.
TEST_F(WindowEvents, KeysTellWhetherCtrlIsHeld) {
    std::vector<std::pair<intptr_t, int32_t>> keys;
    Probe& probe = add_probe(window);
    probe.answer = [&](Window&, WindowEvent event, intptr_t arg) {
        // Shift and Ctrl themselves (0x10, 0x11) come as keys too.
        if (event == E::KeyDown && arg != 0x10 && arg != 0x11) keys.emplace_back(arg, key_state());
        return 0;
    };
    window.show(true);
    QWidget* widget = window.widget();

    QTest::keyClick(widget, Qt::Key_0, Qt::ControlModifier);
    // The same key without Ctrl right after must read 0, so the state of the earlier key may not
    // linger.
    QTest::keyClick(widget, Qt::Key_0);
    QTest::keyClick(widget, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(widget, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key_Minus, Qt::KeypadModifier);

    // Plus and Equal share the code 0xBB and differ by the state: Ctrl and Shift give 0x08 | 0x04
    // = 0x0C, Ctrl alone 0x08. The keypad modifier leaves no bit, so the keypad minus has state 0.
    EXPECT_THAT(keys, ElementsAre(std::pair<intptr_t, int32_t>{0x30, 0x08},
                                  std::pair<intptr_t, int32_t>{0x30, 0},
                                  std::pair<intptr_t, int32_t>{0xBB, 0x0C},
                                  std::pair<intptr_t, int32_t>{0xBB, 0x08},
                                  std::pair<intptr_t, int32_t>{0xBD, 0}));
}

TEST_F(WindowEvents, TimersShowTheirIds) {
    Probe& probe = add_probe(window);
    // Started on the widget through Qt, which picks the id; the handler must receive that same id
    // as its argument.
    const int id = window.widget()->startTimer(1);

    ASSERT_TRUE(eventually([&] { return probe.count(E::TimerMessage) > 0; }));

    window.widget()->killTimer(id);
    EXPECT_EQ(probe.seen.back().arg, id);
}

TEST_F(WindowEvents, ShowingHidingAndResizingRaiseTheirEvents) {
    Probe& probe = add_probe(window);

    window.show(true);
    window.set_rect({30, 40, 90, 60});
    window.show(false);

    EXPECT_EQ(probe.count(E::Shown), 1);
    EXPECT_EQ(probe.count(E::Hidden), 1);
    // Showing a window may move or size it too, so these are lower bounds, while Shown and Hidden
    // must come exactly once.
    EXPECT_GE(probe.count(E::Sized), 1);
    EXPECT_GE(probe.count(E::Moved), 1);
}

TEST_F(WindowEvents, FocusComesAndGoesWithSetFocus) {
    Window other;
    other.create(nullptr, nullptr, 200, 0, 50, 50, kWsPopup | kWsVisible, 0);
    Probe& probe = add_probe(window);
    window.show(true);

    window.set_focus();
    // Focus is granted by the window system some time after the request, so the test waits before
    // asking for the next change.
    ASSERT_TRUE(eventually([&] { return window.has_focus(); }));
    other.set_focus();
    ASSERT_TRUE(eventually([&] { return other.has_focus(); }));

    EXPECT_FALSE(window.has_focus());
    // A window manager may hand the focus back and forth while the windows map: gained and lost
    // still alternate, from the first gain to the last loss.
    const std::vector<WindowEvent> focus = probe.events({E::FocusGained, E::FocusLost});
    // Stops the test here when events are missing, since front and back need a non-empty list.
    ASSERT_GE(focus.size(), 2u);
    EXPECT_EQ(focus.front(), E::FocusGained);
    EXPECT_EQ(focus.back(), E::FocusLost);
    for (size_t i = 1; i < focus.size(); ++i)
        EXPECT_NE(focus[i], focus[i - 1]);
}

// Activated with no child holding the focus, a window has the focus itself, and says so.
TEST_F(WindowEvents, ActivatingAWindowWithoutAFocusedChildRaisesFocusGained) {
    Window child;
    child.create(&window, nullptr, 0, 0, 20, 20, kWsChild | kWsVisible, 0);
    Probe& probe = add_probe(window);
    window.show(true);

    window.widget()->activateWindow();

    ASSERT_TRUE(eventually([&] { return probe.count(E::FocusGained) > 0; }));
    EXPECT_EQ(probe.count(E::FocusGained), 1);
    EXPECT_TRUE(window.has_focus());
}

TEST_F(WindowEvents, FontsFollowTheirFlags) {
    Font font;
    // The height of 20 becomes the pixel size and the weight of 700 becomes QFont::Bold.
    font.create(nullptr, 20, Font::kItalic | Font::kUnderline | Font::kCyrillic, 700);
    window.set_font(font);
    const QFont& set = window.widget()->font();
    EXPECT_TRUE(set.italic());
    EXPECT_TRUE(set.underline());
    EXPECT_FALSE(set.strikeOut());
    EXPECT_EQ(set.pixelSize(), 20);
    EXPECT_EQ(set.weight(), QFont::Bold);

    window.set_default_font();
    EXPECT_EQ(window.widget()->font(), QApplication::font());
}

TEST_F(WindowEvents, OperationsWithoutANativeWindowAreRefused) {
    Window empty;
    // Calls that need a native widget; on a Window that was not created each must throw the same
    // error.
    const std::vector<std::function<void()>> operations{
        [&] { empty.show(true); },
        [&] { empty.enable(true); },
        [&] { empty.set_title("x"); },
        [&] { empty.get_client_size(); },
        [&] {
            empty.set_rect({0, 0, 1, 1});
        },
        [&] { empty.center(nullptr); },
        [&] { empty.invalidate(nullptr, true); },
        [&] { empty.update(); },
        [&] { empty.run_modal(); },
        [&] { empty.get_item(1); },
        [&] { empty.set_item_text(1, "x"); },
        [&] { empty.get_style(); },
    };
    for (const auto& operation : operations) {
        EXPECT_EQ(thrown_by(operation), error("Некорректная работа с объектом окна", "WIN"));
    }
    // Queries do not throw without a native window; they answer false or 0, so callers may ask at
    // any time.
    EXPECT_FALSE(empty.is_visible());
    EXPECT_FALSE(empty.is_enabled());
    EXPECT_FALSE(empty.is_minimized());
    EXPECT_FALSE(empty.is_maximized());
    EXPECT_FALSE(empty.has_focus());
    EXPECT_EQ(empty.get_state(), 0u);
    // Code 0 from a menu is handled on a live window, so false here comes from the missing widget.
    EXPECT_FALSE(empty.send_command(1, 0, 0));
}

TEST_F(WindowEvents, AChildNeedsAParentWithANativeWindow) {
    Window parent;
    Window child;
    // The parent object exists but was not created, so it has no widget to hold the child. The
    // failed create must leave the child without one as well.
    EXPECT_EQ(thrown_by([&] { child.create(&parent, nullptr, 0, 0, 5, 5, kWsChild, 0); }),
              error("Ошибка при вызове функции окна", "WIN"));
    EXPECT_EQ(child.widget(), nullptr);
}

}  // namespace
}  // namespace tilomat::testing
