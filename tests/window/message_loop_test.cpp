/*
 * Checks how message loops start, nest and end, and how other threads reach a window through the
 * GUI thread. Both run_modal and run_message_loop block, so the tests schedule their actions with
 * when_running before entering the loop and look at the results after it returns. The fixture
 * supplies a visible owner and a window owned by it, which a modal run sets against each other by
 * disabling the first. The loops and handlers stay on the GUI thread; the worker threads only send
 * requests.
 */
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <atomic>
#include <thread>

#include "foundation/errors.h"
#include "window/message_loop.h"
#include "window/styles.h"
#include "window/window.h"
#include "window_test_support.h"

namespace tilomat::testing {
namespace {

using E = WindowEvent;

class MessageLoop : public GuiTest {
  protected:
    void SetUp() override {
        owner.create(nullptr, "владелец", 0, 0, 200, 100, kWsPopup | kWsVisible, 0);
        modal.create(&owner, "модальное", 20, 20, 100, 50, kWsPopup | kWsVisible, 0);
    }

    Window owner;
    Window modal;
};

TEST_F(MessageLoop, ModalRunEndedByTheWindowsDestructionReturnsZero) {
    bool owner_enabled_during = true;
    bool modal_enabled_during = false;
    when_running([&] {
        // The enabled states are sampled inside the loop, as the owner is enabled again by the
        // time run_modal returns.
        owner_enabled_during = owner.is_enabled();
        modal_enabled_during = modal.widget()->isEnabled();
        // Destroying the window is what ends this run; no quit code was posted, hence the result
        // 0.
        modal.destroy();
    });

    EXPECT_EQ(modal.run_modal(), 0);

    EXPECT_FALSE(owner_enabled_during);
    EXPECT_TRUE(modal_enabled_during);
    EXPECT_TRUE(owner.is_enabled());
    EXPECT_EQ(modal.widget(), nullptr);
}

TEST_F(MessageLoop, ModalRunEndedByPostQuitReturnsItsCodeAndLeavesNoHandler) {
    when_running([] { post_quit(7); });

    EXPECT_EQ(modal.run_modal(), 7);

    ASSERT_NE(modal.widget(), nullptr);
    EXPECT_TRUE(owner.is_enabled());
    // The modal handler is gone: destroying the window now ends no loop, so the next loop runs
    // until its own post_quit.
    modal.destroy();
    when_running([] { post_quit(3); });
    EXPECT_EQ(run_message_loop(), 3);
}

TEST_F(MessageLoop, ModalRunKeepsAnOwnerThatWasDisabledDisabled) {
    // The run has to put back the state it found, not simply enable the owner at the end.
    owner.enable(false);
    when_running([] { post_quit(1); });

    EXPECT_EQ(modal.run_modal(), 1);

    EXPECT_FALSE(owner.is_enabled());
}

TEST_F(MessageLoop, PostQuitEndsOnlyTheInnermostLoop) {
    int32_t inner = -1;
    when_running([&] {
        // Scheduled from inside the outer loop, this runs in the inner one. Code 5 ends that loop
        // only, and control returns here to post 2 for the outer loop.
        when_running([] { post_quit(5); });
        inner = run_message_loop();
        post_quit(2);
    });

    EXPECT_EQ(run_message_loop(), 2);
    EXPECT_EQ(inner, 5);
}

TEST_F(MessageLoop, PostQuitWithoutALoopEndsTheNextOneAtOnce) {
    // The code is kept until a loop starts, which then returns it without waiting for anything
    // else.
    post_quit(4);
    EXPECT_EQ(run_message_loop(), 4);
}

TEST_F(MessageLoop, PumpingHandlesTheWaitingEventsWithoutALoop) {
    Probe& probe = add_probe(modal);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(25, 25), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The event queue deletes what is posted to it, so it gets a heap copy and not the local
    // event.
    QCoreApplication::postEvent(modal.widget(), press.clone());
    EXPECT_EQ(probe.count(E::LeftButtonDown), 0);

    pump_message();

    EXPECT_EQ(probe.count(E::LeftButtonDown), 1);
}

TEST_F(MessageLoop, ErrorsInsideAModalRunAreShownAfterTheirEventAndTheRunGoesOn) {
    Probe& probe = add_probe(modal);
    probe.answer = [](Window&, WindowEvent event, intptr_t) -> int32_t {
        if (event == E::LeftButtonDown) throw_error("Ошибка в цикле", "LOOP");
        return 0;
    };
    std::vector<Box> shown_before_next_event;
    when_running([&] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(25, 25), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::postEvent(modal.widget(), press.clone());
        // Scheduled after the press was posted, so the press is handled first. The box list copied
        // here shows whether the error was reported before the next event and not only when the
        // run ended.
        when_running([&] {
            shown_before_next_event = boxes.shown();
            post_quit(9);
        });
    });

    EXPECT_EQ(modal.run_modal(), 9);

    EXPECT_THAT(shown_before_next_event,
                ::testing::ElementsAre(Box{"Ошибка (LOOP)", "Ошибка в цикле"}));
    EXPECT_EQ(probe.count(E::LeftButtonDown), 1);
}

TEST_F(MessageLoop, OtherThreadsInvalidateAndUpdateThroughTheGuiThread) {
    std::atomic<int> paints{0};
    Probe& probe = add_probe(modal);
    probe.answer = [&paints](Window&, WindowEvent event, intptr_t) {
        if (event == E::Paint) ++paints;
        return 0;
    };
    int painted_before_update_returned = -1;
    std::thread timer;
    when_running([&] {
        // Paints from before the thread started must not count as the result of its update.
        const int before = paints;
        timer = std::thread([&, before] {
            const Rect area{0, 0, 10, 10};
            modal.invalidate(&area, false);
            // From another thread, update returns only once the GUI thread has painted, so the
            // counter read next has already grown.
            modal.update();
            painted_before_update_returned = paints - before;
            // Posted to qApp so that post_quit runs on the GUI thread, whose loop it has to end.
            QMetaObject::invokeMethod(
                qApp, [] { post_quit(0); }, Qt::QueuedConnection);
        });
    });

    EXPECT_EQ(run_message_loop(), 0);
    // The join has to follow the loop: the thread's update needs the GUI thread to handle events,
    // so joining earlier would block both. The plain int is read only after it.
    timer.join();

    EXPECT_GE(painted_before_update_returned, 1);
}

// Requests from another thread name the window, not its widget: one that is gone or hidden by the
// time the GUI thread gets to them is left alone, and update does not wait for a paint that will
// never come.
TEST_F(MessageLoop, OtherThreadsRequestsForAHiddenOrDestroyedWindowEndQuietly) {
    Probe& probe = add_probe(modal);
    modal.show(false);
    std::atomic<bool> returned = false;
    std::thread hidden([&] {
        modal.update();
        returned = true;
    });
    // Events must keep flowing while the thread runs, because its update may need the GUI thread
    // to answer before it returns.
    while (!returned)
        QCoreApplication::processEvents();
    hidden.join();
    EXPECT_EQ(probe.count(E::Paint), 0);

    std::thread posting([&] {
        modal.invalidate(nullptr, true);
        modal.invalidate(nullptr, false);
    });
    posting.join();
    // No events are handled between the join and this call, so requests still queued meet a window
    // that is gone.
    modal.destroy();
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.count(E::Paint), 0);
}

}  // namespace
}  // namespace tilomat::testing
