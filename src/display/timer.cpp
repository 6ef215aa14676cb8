/*
 * Runs a tick loop on a worker thread that the controlling thread steers through flags and one
 * condition variable. init leaves the timer set up but parked, resume starts the loop or wakes it,
 * and pause and stop raise a flag and wait until the loop has parked or ended. Each turn of the
 * loop goes through pass, calls the handlers without the mutex and sleeps until the next nominal
 * tick.
 */
#include "display/timer.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "foundation/errors.h"
#include "foundation/wait_interrupt.h"

namespace tilomat {

namespace {

// Milliseconds per second times 65536, to match a 16.16 rate: 25 frames per second is 1,638,400,
// which gives a period of 40 ms.
constexpr int32_t kRateDividend = 65'536'000;

}  // namespace

void Timer::init(int32_t rate, bool catch_up) {
    stop();
    // A refused rate throws here, after stop: the timer is then inactive and its chain empty.
    set_rate(rate, catch_up);
    std::lock_guard lock(mutex_);
    stop_requested_ = false;
    paused_ = true;
    pause_requested_ = true;
    active_ = true;
}

void Timer::set_rate(int32_t rate, bool catch_up) {
    if (rate <= 0) throw_error(Text::ru("Неверно задана частота"), "SYNC");
    // Above 1000 frames per second the division gives 0, which no schedule can keep.
    period_ = std::max(kRateDividend / rate, 1);
    catch_up_ = catch_up;
}

void Timer::resume() {
    if (!active_) throw_error(Text::ru("Использование без инициализации"), "SYNC");
    std::unique_lock lock(mutex_);
    // A stop source stays stopped once asked, so without a fresh one the handlers' waits would
    // still be cut short after a pause.
    if (interrupt_.stop_requested()) interrupt_ = std::stop_source();
    pause_requested_ = false;
    wake_.notify_all();
    if (loop_running_) return;
    lock.unlock();
    // A thread that ended after a handler's error is gone by now; let it go before the next.
    thread_.stop();
    lock.lock();
    // Set before the thread exists, so that a pause or stop right after resume waits for the new
    // loop.
    loop_running_ = true;
    stop_requested_ = false;
    lock.unlock();
    try {
        thread_.start(run, this);
    } catch (...) {
        lock.lock();
        // No loop will ever clear the flag, and stop would wait on it forever.
        loop_running_ = false;
        throw;
    }
}

void Timer::pause() {
    if (!active_) return;
    std::unique_lock lock(mutex_);
    pause_requested_ = true;
    interrupt_waits();
    // A thread that died of a handler's error will never park.
    wake_.wait(lock, [this] { return paused_ || !loop_running_; });
}

void Timer::stop() {
    if (active_) {
        std::unique_lock lock(mutex_);
        stop_requested_ = true;
        interrupt_waits();
        wake_.wait(lock, [this] { return !loop_running_; });
    }
    active_ = false;
    // The chain has no lock of its own, so it is emptied only after the thread that walks it has
    // been joined.
    thread_.stop();
    handlers_.clear();
}

// Does not wait, since a handler calling pause would wait for the very loop it runs on.
void Timer::request_pause() {
    std::lock_guard lock(mutex_);
    pause_requested_ = true;
}

void Timer::add_handler(Handler handler, void* user_data) {
    handlers_.add(handler_key(handler), user_data);
}

void Timer::remove_handler(Handler handler, void* user_data) {
    handlers_.remove(handler_key(handler), user_data);
}

void Timer::interrupt_waits() {
    interrupt_.request_stop();
    wake_.notify_all();
}

int32_t Timer::run(void* argument) {
    auto& timer = *static_cast<Timer*>(argument);
    // However the loop ends, by a request or by a handler's error, the waiters learn of it.
    struct Finish {
        Timer& timer;
        ~Finish() {
            std::lock_guard lock(timer.mutex_);
            timer.loop_running_ = false;
            timer.wake_.notify_all();
        }
    } finish{timer};
    timer.tick_loop();
    return -1;
}

void Timer::tick_loop() {
    int64_t t0 = now();
    int32_t ticks = 1;
    for (;;) {
        std::stop_token token;
        {
            std::unique_lock lock(mutex_);
            if (!pass(lock, t0, ticks)) return;
            // Taken under the mutex, because resume may replace the stop source.
            token = interrupt_.get_token();
        }
        {
            // The mutex is free by now: a handler may call request_pause, which locks it.
            WaitTokenScope scope(token);
            call_handlers(ticks);
        }
        const int64_t period = period_;
        int64_t elapsed = now() - t0;
        if (elapsed < period) {
            sleep(period - elapsed);
            elapsed = now() - t0;
        }
        // With a period of 40 and 130 ms elapsed, catch-up reports 3 ticks and moves t0 on by 120,
        // so the odd 10 ms count towards the next tick. Without it t0 moves by 40 and the
        // following ticks run without sleep until the schedule is met. A sleep cut short would
        // give 0, hence the floor of 1.
        const int64_t passed = catch_up_ ? std::max<int64_t>(elapsed / period, 1) : 1;
        ticks =
            static_cast<int32_t>(std::min<int64_t>(passed, std::numeric_limits<int32_t>::max()));
        // The nominal time of this tick, so the handlers' running time does not shift the rest.
        t0 += period * ticks;
    }
}

bool Timer::pass(std::unique_lock<std::mutex>& lock, int64_t& t0, int32_t& ticks) {
    if (stop_requested_) return false;
    if (!pause_requested_) {
        paused_ = false;
        return true;
    }
    paused_ = true;
    // This is what pause waits for; the wait below then gives up the mutex until resume or stop.
    wake_.notify_all();
    wake_.wait(lock, [this] { return !pause_requested_ || stop_requested_; });
    if (stop_requested_) return false;
    paused_ = false;
    // A resumed timer does not make up for the pause.
    t0 = now();
    ticks = 1;
    return true;
}

void Timer::call_handlers(int32_t ticks) {
    // The link is read after the handler returns, so a node must outlive its own call.
    for (HandlerNode* node = handlers_.newest(); node != nullptr; node = node->link) {
        auto handler = reinterpret_cast<Handler>(const_cast<void*>(node->key));
        handler(*this, ticks, node->payload);
    }
}

int64_t Timer::now() const {
    if (clock_ != nullptr) return clock_->now_ms();
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

void Timer::sleep(int64_t milliseconds) {
    // Notifications on wake_ do not reach a supplied clock, so its sleep runs its own course.
    if (clock_ != nullptr) {
        clock_->sleep_ms(milliseconds);
        return;
    }
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                   [this] { return stop_requested_ || pause_requested_; });
}

}  // namespace tilomat
