#pragma once

#include <cstdint>
#include <thread>

namespace tilomat {

// A thread running one routine. It is never killed: it ends by leaving its routine, and stop
// waits for that, so whoever owns the routine's loop must have told it to end first.
class Thread {
  public:
    using Routine = int32_t (*)(void* argument);

    Thread() = default;
    ~Thread() { stop(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Stops any thread it has first. An error escaping the routine ends the thread quietly.
    void start(Routine routine, void* argument);
    // Waits until the routine has returned; nothing without a thread.
    void stop();

  private:
    std::thread thread_;
};

}  // namespace tilomat
