#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <string>

#include "foundation/block_pool.h"
#include "foundation/errors.h"

namespace tilomat {

// Shows one error to the user: the GUI puts up a modal box, the default writes
// "caption: text" to standard error.
using ErrorPresenter = std::function<void(const std::string& caption, const std::string& text)>;

// Installs the presenter; an empty one restores the default.
void set_error_presenter(ErrorPresenter presenter);

// The two box formats report uses. A null or empty message shows nothing.
void show_error_box(const char* message, const char* tag, int32_t count);
void show_system_error_box(SystemCode code, int32_t count);

// Collects errors between two reports, counting repeats, and shows each distinct one once,
// newest first. One thread at a time: the user-interface thread, or a worker that has a
// collector of its own (ThreadCollector).
class ErrorCollector {
  public:
    static constexpr int32_t message_capacity = 256;
    static constexpr int32_t tag_capacity = 32;

    ErrorCollector();
    ErrorCollector(const ErrorCollector&) = delete;
    ErrorCollector& operator=(const ErrorCollector&) = delete;

    void collect(const char* message, const char* tag);
    void collect_code(SystemCode code);
    void report();
    // Reports through the given presenter instead of the installed one.
    void report_to(const ErrorPresenter& show);
    void rethrow_if_collected() const;

    bool empty() const { return newest_ == nullptr; }

  private:
    BlockPool pool_;
    std::byte* newest_ = nullptr;
};

// The process-wide collector, or the calling thread's own while a ThreadCollector gives it one.
ErrorCollector& error_collector();

// Gives the calling thread a collector of its own while it lives, so that a worker's errors
// stay with the work that raised them.
class ThreadCollector {
  public:
    explicit ThreadCollector(ErrorCollector& own);
    ~ThreadCollector();
    ThreadCollector(const ThreadCollector&) = delete;
    ThreadCollector& operator=(const ThreadCollector&) = delete;

  private:
    ErrorCollector* previous_;
};

// Runs work and hands either error kind it throws to the collector. This is the guard of the
// catch sites that go on after an error.
template <typename Work>
void collect_errors(Work&& work) {
    try {
        work();
    } catch (SystemCode code) {
        error_collector().collect_code(code);
    } catch (const c_err_s& error) {
        error_collector().collect(error.message, error.tag);
    }
}

// The guard of a program's outermost catch site, where running out of memory is one more error,
// collected as ENOMEM. Returns whether work ran to its end.
template <typename Work>
bool collect_all_errors(Work&& work) {
    bool done = false;
    collect_errors([&] {
        try {
            work();
            done = true;
        } catch (const std::bad_alloc&) {
            throw_system_code(ENOMEM);
        }
    });
    return done;
}

}  // namespace tilomat
