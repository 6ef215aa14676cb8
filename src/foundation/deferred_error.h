#pragma once

#include <exception>

#include "foundation/errors.h"

namespace tilomat {

// Runs a series of steps that must all run (some work, then the release of what it held) and
// keeps the first error any of them throws, so that it passes on unchanged once everything is
// released. Unlike collecting into the process-wide collector, an error left there by someone
// else cannot make a clean run fail.
class DeferredError {
  public:
    template <typename Step>
    void run(Step&& step) {
        try {
            step();
        } catch (SystemCode) {
            keep();
        } catch (const c_err_s&) {
            keep();
        }
    }

    bool failed() const { return error_ != nullptr; }

    void rethrow() const {
        if (error_) std::rethrow_exception(error_);
    }

  private:
    void keep() {
        if (!error_) error_ = std::current_exception();
    }

    std::exception_ptr error_;
};

}  // namespace tilomat
