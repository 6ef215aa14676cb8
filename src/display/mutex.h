#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace tilomat {

// A lock that one thread may take again while it holds it. create makes it; wait and release
// without one raise "Использование без инициализации" ("MUTEX").
class Mutex {
  public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFF;

    Mutex() = default;
    ~Mutex() { close(); }
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void create();
    // True when obtained, false when milliseconds passed first.
    bool wait(uint32_t milliseconds);
    // Only the holder may release: another thread gets the system error EPERM.
    void release();
    void close();

  private:
    std::recursive_timed_mutex& handle() const;

    std::unique_ptr<std::recursive_timed_mutex> mutex_;
    std::atomic<std::thread::id> owner_;
    int32_t depth_ = 0;
};

// Holds a Mutex, waiting without limit, for one scope.
class MutexLock {
  public:
    explicit MutexLock(Mutex& mutex) : mutex_(mutex) { mutex_.wait(Mutex::kInfinite); }
    ~MutexLock() { mutex_.release(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

  private:
    Mutex& mutex_;
};

}  // namespace tilomat
