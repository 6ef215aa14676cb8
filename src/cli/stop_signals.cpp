#include "cli/stop_signals.h"

#include <atomic>

namespace tilomat {

namespace {

// Lock-free, so a signal handler may store into it.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

void on_stop_signal(int number) {
    received.store(number);
}

// Catches the signal unless it was ignored when the program started (as a background job of a
// script ignores Ctrl+C), which it stays.
void catch_signal(int number, struct sigaction& saved) {
    sigaction(number, nullptr, &saved);
    if (saved.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // file calls of the tiles in progress go on undisturbed
    sigaction(number, &action, nullptr);
}

}  // namespace

StopSignals::StopSignals() {
    catch_signal(SIGINT, saved_interrupt_);
    catch_signal(SIGTERM, saved_terminate_);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &saved_interrupt_, nullptr);
    sigaction(SIGTERM, &saved_terminate_, nullptr);
}

bool StopSignals::requested() const {
    return received.load() != 0;
}

void StopSignals::end_if_requested() {
    const int number = received.load();
    if (number == 0) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
    raise(number);
}

}  // namespace tilomat
