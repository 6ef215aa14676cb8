#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

#include "display/thread.h"
#include "foundation/handler_chain.h"

namespace tilomat {

// A periodic timer that calls its handlers, newest first, on a thread of its own. The rate is
// frames per second in 16.16 fixed point; the period is 65,536,000 / rate milliseconds, at least
// 1 (rates above 1000 frames per second run at 1000). The schedule does not drift with the
// handlers' running time; with catch-up, a late tick reports how many periods have passed.
// The GUI thread sets the timer up, resumes, pauses and stops it. Pause and stop cut short a
// handler's wait for the GUI thread (Window::update), so they never deadlock with it.
class Timer {
  public:
    // ticks: 1, or with catch-up the number of periods since the previous tick.
    using Handler = void (*)(Timer& timer, int32_t ticks, void* user_data);

    // Where the tick loop reads the time and spends the rest of a period. The default is the
    // steady clock and a sleep that a pause or stop request ends early.
    class Clock {
      public:
        virtual ~Clock() = default;
        virtual int64_t now_ms() = 0;
        virtual void sleep_ms(int64_t milliseconds) = 0;
    };

    Timer() = default;
    explicit Timer(Clock& clock) : clock_(&clock) {}
    ~Timer() { stop(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Stops, empties the chain and sets the rate; the timer is then set up and paused, with no
    // thread yet. Handlers are added after this.
    void init(int32_t rate, bool catch_up);
    // A rate of 0 or below raises "Неверно задана частота" and keeps the period.
    void set_rate(int32_t rate, bool catch_up);
    // Starts the ticks, and the thread when there is none (or it ended after an error).
    void resume();
    // Returns once no handler runs and none will until resume.
    void pause();
    // Ends the thread and empties the chain; the timer is then inactive.
    void stop();
    // For handlers: the loop parks at its next pass, as after pause.
    void request_pause();

    // Change the chain only while the timer is set up, paused or stopped.
    void add_handler(Handler handler, void* user_data);
    void remove_handler(Handler handler, void* user_data);

    bool active() const { return active_; }
    bool paused() const { return paused_; }
    bool pause_requested() const { return pause_requested_; }
    int32_t period() const { return period_; }

  private:
    static int32_t run(void* timer);
    void tick_loop();
    // Waits while a pause is requested; false when the loop is to end.
    bool pass(std::unique_lock<std::mutex>& lock, int64_t& t0, int32_t& ticks);
    void call_handlers(int32_t ticks);
    int64_t now() const;
    void sleep(int64_t milliseconds);
    // Wakes the loop and every waiter after a flag changed; the caller holds mutex_.
    void interrupt_waits();

    HandlerChain handlers_;
    Thread thread_;
    Clock* clock_ = nullptr;
    std::atomic<int32_t> period_ = 0;
    std::atomic<bool> catch_up_ = false;
    std::atomic<bool> active_ = false;
    std::atomic<bool> pause_requested_ = false;
    std::atomic<bool> paused_ = false;
    std::atomic<bool> stop_requested_ = false;
    // Guards the hand-overs between the two threads; the flags are also read without it.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool loop_running_ = false;
    // The tick thread's waits for the GUI thread end when this is stopped; a fresh one per resume.
    std::stop_source interrupt_;
};

}  // namespace tilomat
