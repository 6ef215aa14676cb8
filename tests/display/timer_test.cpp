/*
 * Tests a timer that calls its handlers on its own thread: how a rate becomes a period, how a late
 * handler shifts the schedule, and how init, resume, pause and stop work together. Tests of exact
 * times pass in a FakeClock, where sleeping moves the time on at once; the others run on the
 * timer's default clock. Handlers reach their state through the data pointer, and the test thread
 * follows them through atomic counters. A timer needs init before resume, and again after stop.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "display/timer.h"
#include "foundation/errors.h"
#include "support/test_support.h"
#include "window/styles.h"
#include "window/window.h"
#include "window_test_support.h"

namespace tilomat::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Time that passes only when the tick loop sleeps or a handler says so.
class FakeClock : public Timer::Clock {
  public:
    int64_t now_ms() override { return now_; }
    void sleep_ms(int64_t milliseconds) override { now_ += milliseconds; }
    void advance(int64_t milliseconds) { now_ += milliseconds; }

  private:
    // Starts at 1000, which Schedule::handler subtracts to record times from 0. It is atomic
    // because the test thread may advance the clock while the timer thread exists.
    std::atomic<int64_t> now_ = 1000;
};

TEST(TimerRate, PeriodIsTheRateDividedIntoSixtyFiveMillionFiveHundredThirtySixThousand) {
    struct Case {
        int32_t rate;
        int32_t period;
    };
    // The division truncates: 0x000F0000 is 983,040, and 65,536,000 / 983,040 = 66.7 gives 66.
    // Above 65,536,000 the quotient would be 0, so the period is held at 1.
    for (const Case& c : {Case{0x000F0000, 66}, Case{0x00180000, 41}, Case{1, 65'536'000},
                          Case{65'536'000, 1}, Case{65'536'001, 1}, Case{0x7FFFFFFF, 1}}) {
        Timer timer;
        timer.set_rate(c.rate, true);
        EXPECT_EQ(timer.period(), c.period) << "rate " << c.rate;
    }
}

TEST(TimerRate, ARateOfZeroOrBelowIsRefusedAndKeepsThePeriod) {
    for (int32_t rate : {0, -1, INT32_MIN}) {
        Timer timer;
        // A valid rate comes first, so that the check below can tell a kept period of 41 from one
        // changed by the refused call.
        timer.set_rate(0x00180000, true);
        EXPECT_EQ(thrown_by([&] { timer.set_rate(rate, true); }),
                  error("Неверно задана частота", "SYNC"));
        EXPECT_EQ(timer.period(), 41);
    }
}

TEST(TimerState, ResumeBeforeInitIsRefused) {
    Timer timer;
    EXPECT_EQ(thrown_by([&] { timer.resume(); }), error("Использование без инициализации", "SYNC"));
}

// Records each call as (time, ticks); the handler spends the time it is told, then parks the
// timer after the last call it is given. The calls are the timer thread's until it stops; the
// test thread follows their number.
struct Schedule {
    FakeClock& clock;
    std::vector<int64_t> durations;
    std::vector<std::pair<int64_t, int32_t>> calls;
    std::atomic<size_t> made = 0;

    static void handler(Timer& timer, int32_t ticks, void* data) {
        auto& schedule = *static_cast<Schedule*>(data);
        schedule.calls.emplace_back(schedule.clock.now_ms() - 1000, ticks);
        const size_t n = schedule.calls.size();
        // Call n spends durations[n - 1]; the bounds check covers a call made beyond the end of
        // the list.
        if (n <= schedule.durations.size()) schedule.clock.advance(schedule.durations[n - 1]);
        if (n == schedule.durations.size()) timer.request_pause();
        // Stored last, so that a test thread that sees the full count knows the last call is
        // recorded and the pause requested.
        schedule.made = n;
    }
};

std::vector<std::pair<int64_t, int32_t>> run_schedule(bool catch_up,
                                                      std::vector<int64_t> durations) {
    FakeClock clock;
    Timer timer(clock);
    Schedule schedule{clock, std::move(durations), {}, 0};
    timer.init(65'536'000 / 40, catch_up);  // a 40 ms period
    timer.add_handler(Schedule::handler, &schedule);
    timer.resume();
    // Returns once the handler has parked the timer after its last call.
    while (!timer.paused() || schedule.made < schedule.durations.size())
        std::this_thread::yield();
    // The calls vector has no lock, so the timer thread must have ended before it is read.
    timer.stop();
    return schedule.calls;
}

TEST(TimerSchedule, CatchUpReportsThePeriodsALateHandlerTookAndSkipsThemInTheSchedule) {
    // 130 ms is three periods: the next call is due at once with ticks 3, and the schedule moves
    // on by 120 ms, so the call after is at 160, not 130 + 40.
    EXPECT_THAT(
        run_schedule(true, {130, 0, 0, 0}),
        ElementsAre(std::pair{0, 1}, std::pair{130, 3}, std::pair{160, 1}, std::pair{200, 1}));
}

TEST(TimerSchedule, WithoutCatchUpALateHandlerIsCalledBackToBackUntilOnSchedule) {
    // The first call ends at 130, when those due at 40, 80 and 120 are already late. They follow
    // at once, with 1 tick apiece, and the next waits for its own time, 160.
    EXPECT_THAT(run_schedule(false, {130, 0, 0, 0, 0}),
                ElementsAre(std::pair{0, 1}, std::pair{130, 1}, std::pair{130, 1},
                            std::pair{130, 1}, std::pair{160, 1}));
}

TEST(TimerSchedule, HandlersThatKeepTimeAreCalledOncePerPeriodWithoutDrift) {
    // The sleep makes up what the handler leaves of the period: calls end at 15, 65 and 119, so
    // the sleeps are 25, 15 and 1 ms, and the starts stay at multiples of 40.
    EXPECT_THAT(
        run_schedule(true, {15, 25, 39, 0}),
        ElementsAre(std::pair{0, 1}, std::pair{40, 1}, std::pair{80, 1}, std::pair{120, 1}));
}

struct Counter {
    std::atomic<int> calls = 0;
    std::atomic<int32_t> last_ticks = 0;
    static void handler(Timer&, int32_t ticks, void* data) {
        auto& counter = *static_cast<Counter*>(data);
        // Written before the count goes up, so that a thread released by the new count finds the
        // ticks of that call or a later one.
        counter.last_ticks = ticks;
        ++counter.calls;
    }
};

// Spins without a time limit: if the handler is not called often enough, the test hangs here
// instead of failing.
void wait_for_calls(const Counter& counter, int calls) {
    while (counter.calls < calls)
        std::this_thread::yield();
}

TEST(TimerState, PauseRightAfterInitReturnsAtOnceAndCallsNothing) {
    Timer timer;
    Counter counter;
    timer.init(0x00180000, true);
    timer.add_handler(Counter::handler, &counter);
    EXPECT_TRUE(timer.paused());

    timer.pause();

    EXPECT_TRUE(timer.paused());
    EXPECT_EQ(counter.calls, 0);
}

TEST(TimerState, StopOnAPausedTimerEndsItsThreadAndEmptiesItsChain) {
    Timer timer;
    Counter counter;
    timer.init(65'536'000, true);
    timer.add_handler(Counter::handler, &counter);
    timer.resume();
    wait_for_calls(counter, 3);
    timer.pause();
    // Read after pause has returned, when no handler is running, so that a call made by stop would
    // show as a difference.
    const int calls = counter.calls;

    timer.stop();

    EXPECT_FALSE(timer.active());
    EXPECT_EQ(counter.calls, calls);
    EXPECT_EQ(thrown_by([&] { timer.resume(); }), error("Использование без инициализации", "SYNC"));
    // The chain is empty: set up again and run, the old handler is not called.
    timer.init(65'536'000, true);
    timer.resume();
    timer.pause();
    EXPECT_EQ(counter.calls, calls);
}

TEST(TimerState, TheFirstTickAfterALongPauseIsOne) {
    FakeClock clock;
    Timer timer(clock);
    Counter counter;
    timer.init(65'536'000 / 40, true);
    timer.add_handler(Counter::handler, &counter);
    timer.resume();
    wait_for_calls(counter, 2);
    timer.pause();
    // 5000 ms is 125 periods of 40 ms. With catch-up on, they would be reported as ticks if resume
    // kept the old schedule instead of starting a new one.
    clock.advance(5000);
    const int calls = counter.calls;

    timer.resume();
    wait_for_calls(counter, calls + 1);
    timer.stop();

    EXPECT_EQ(counter.last_ticks, 1);
}

TEST(TimerState, AHandlersErrorEndsTheThreadAndLaterPausesAndStopsDoNotWaitForIt) {
    Timer timer;
    std::atomic<int> calls = 0;
    timer.init(65'536'000, true);
    timer.add_handler(
        [](Timer&, int32_t, void* data) {
            ++*static_cast<std::atomic<int>*>(data);
            throw_error("Ошибка в обработчике", "TEST");
        },
        &calls);
    timer.resume();
    while (calls < 1)
        std::this_thread::yield();

    // The error has ended the timer's thread, or is about to, so pause must return without an
    // answer from it.
    timer.pause();
    timer.resume();  // a new thread, which meets the error again
    while (calls < 2)
        std::this_thread::yield();
    timer.stop();

    // One call for each of the two threads: neither goes on ticking after its handler throws.
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(timer.active());
}

TEST(TimerState, StopCutsAFarSleepShort) {
    Timer timer;
    Counter counter;
    timer.init(1, true);  // one tick every 65,536 seconds
    timer.add_handler(Counter::handler, &counter);
    timer.resume();
    wait_for_calls(counter, 1);

    const auto start = std::chrono::steady_clock::now();
    timer.stop();

    // The bound is loose enough for a slow machine, yet far below the 65,536 seconds stop would
    // take if it waited for the sleep to run out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// A tick waits in Window::update for the GUI thread, which is busy stopping the timer and
// processes no events: stop must still end (the test has a time limit).
class TimerAndWindow : public GuiTest {};

TEST_F(TimerAndWindow, StopWhileAHandlerWaitsInUpdateDoesNotDeadlock) {
    Window window;
    window.create(nullptr, "тик", 0, 0, 50, 50, kWsPopup | kWsVisible, 0);
    struct Tick {
        Window& window;
        std::atomic<bool> in_update = false;
        std::atomic<int> updates_done = 0;
    } tick{window};
    Timer timer;
    timer.init(65'536'000, true);
    timer.add_handler(
        [](Timer&, int32_t, void* data) {
            auto& tick = *static_cast<Tick*>(data);
            // Set just before update, so the test thread calls stop when the handler is in update
            // or about to enter it.
            tick.in_update = true;
            tick.window.update();
            ++tick.updates_done;
        },
        &tick);
    timer.resume();
    // Yields without processing events, which could let update finish before stop is called.
    while (!tick.in_update)
        std::this_thread::yield();

    timer.stop();

    // The handler got past update, so stop released the wait and let the tick run to its end
    // instead of abandoning it.
    EXPECT_EQ(tick.updates_done, 1);
    EXPECT_FALSE(timer.active());
}

TEST_F(TimerAndWindow, PauseWhileAHandlerWaitsInUpdateReturnsAndResumeTicksAgain) {
    Window window;
    window.create(nullptr, "тик", 0, 0, 50, 50, kWsPopup | kWsVisible, 0);
    struct Tick {
        Window& window;
        std::atomic<int> entered = 0;
    } tick{window};
    Timer timer;
    timer.init(65'536'000, true);
    timer.add_handler(
        [](Timer&, int32_t, void* data) {
            auto& tick = *static_cast<Tick*>(data);
            ++tick.entered;
            tick.window.update();
        },
        &tick);
    timer.resume();
    while (tick.entered < 1)
        std::this_thread::yield();

    // Called from the GUI thread while the handler may be waiting for that same thread, so pause
    // has to return without the event loop running.
    timer.pause();
    EXPECT_TRUE(timer.paused());
    timer.resume();
    // Unlike the wait before pause, this one processes events, so the GUI thread can serve the
    // repaint a handler waits for and ticks can go on.
    while (tick.entered < 2)
        QCoreApplication::processEvents();
    timer.stop();
}

}  // namespace
}  // namespace tilomat::testing
