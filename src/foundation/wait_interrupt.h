#pragma once

#include <stop_token>

namespace tilomat {

// What cuts short the calling thread's waits for another thread (a window update waiting for the
// GUI thread to paint). A worker that must be able to leave such a wait on request (a timer's
// thread, when its timer is paused or stopped) installs a token while it runs; on every other
// thread the token is empty and waits run to their end.
std::stop_token current_wait_token();

// Installs a token for the calling thread until the scope ends.
class WaitTokenScope {
  public:
    explicit WaitTokenScope(std::stop_token token);
    ~WaitTokenScope();
    WaitTokenScope(const WaitTokenScope&) = delete;
    WaitTokenScope& operator=(const WaitTokenScope&) = delete;

  private:
    std::stop_token saved_;
};

}  // namespace tilomat
