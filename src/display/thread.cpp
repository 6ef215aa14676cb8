#include "display/thread.h"

#include <cerrno>
#include <system_error>

#include "foundation/errors.h"

namespace tilomat {

void Thread::start(Routine routine, void* argument) {
    stop();
    try {
        thread_ = std::thread([routine, argument] {
            // A worker has nobody to report to: whatever it throws ends it silently.
            try {
                routine(argument);
            } catch (...) {
            }
        });
    } catch (const std::system_error& error) {
        throw_system_code(static_cast<SystemCode>(error.code().value()));
    }
}

void Thread::stop() {
    if (!thread_.joinable()) return;
    // Waiting for itself would never end.
    if (thread_.get_id() == std::this_thread::get_id()) throw_system_code(EDEADLK);
    thread_.join();
}

}  // namespace tilomat
