/*
 * Wraps a recursive timed mutex that exists between create and close, and notes its holder and
 * nesting depth so that release can refuse a thread that does not hold it.
 */
#include "display/mutex.h"

#include <cerrno>
#include <chrono>

#include "foundation/errors.h"

namespace tilomat {

void Mutex::create() {
    close();
    mutex_ = std::make_unique<std::recursive_timed_mutex>();
}

std::recursive_timed_mutex& Mutex::handle() const {
    if (mutex_ == nullptr) throw_error(Text::ru("Использование без инициализации"), "MUTEX");
    return *mutex_;
}

bool Mutex::wait(uint32_t milliseconds) {
    std::recursive_timed_mutex& mutex = handle();
    if (milliseconds == kInfinite) {
        mutex.lock();
    } else if (!mutex.try_lock_for(std::chrono::milliseconds(milliseconds))) {
        return false;
    }
    // Written only with the lock held: nested waits take depth_ from 0 to 1 to 2, and just the
    // first records the owner.
    if (depth_++ == 0) owner_ = std::this_thread::get_id();
    return true;
}

void Mutex::release() {
    std::recursive_timed_mutex& mutex = handle();
    // Unlocking a mutex another thread holds would be undefined; refuse it as the system would.
    if (owner_ != std::this_thread::get_id()) throw_system_code(EPERM);
    // The owner is cleared before the unlock; afterwards it could wipe out the next holder's id.
    if (--depth_ == 0) owner_ = std::thread::id();
    mutex.unlock();
}

void Mutex::close() {
    mutex_.reset();
}

}  // namespace tilomat
