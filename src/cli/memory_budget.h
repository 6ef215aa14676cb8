#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tilomat {

// The memory a batch lets its tiles take at once. A source starts only when its working set fits
// beside those of the sources running; one that would not fit the whole budget never starts.
class MemoryBudget {
  public:
    explicit MemoryBudget(int64_t bytes) : total_(bytes) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    enum class Take { Held, TooLarge, GivenUp };
    // Waits until the bytes fit beside those held, then holds them; TooLarge at once when they
    // are more than the whole budget. No hold is larger than the whole, so a wait ends at the
    // latest when every other hold is given back. give_up, when given, is asked every little
    // while during a wait (a signal handler's flag cannot wake it), and ends the wait with
    // nothing held when it says so.
    Take take(int64_t bytes, const std::function<bool()>& give_up = {});
    void give_back(int64_t bytes);

    int64_t total() const { return total_; }
    // The most that was held at once.
    int64_t most_held() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable given_back_;
    const int64_t total_;
    int64_t held_ = 0;
    int64_t most_held_ = 0;
};

// A size as --memory takes it: bytes, or a number with K, M or G (powers of 1024).
std::optional<int64_t> parse_memory_size(std::string_view text);

// The memory limit of the cgroup that /proc/self/cgroup's text names, below the cgroup file
// systems' root: v2's memory.max, else v1's memory.limit_in_bytes; none when there is no limit
// ("max") or none can be read.
std::optional<int64_t> cgroup_memory_limit(const std::string& proc_cgroup,
                                           const std::string& root = "/sys/fs/cgroup");

// MemAvailable of /proc/meminfo's text, in bytes.
std::optional<int64_t> available_memory(const std::string& meminfo);

// The batch's budget when none is given: the smaller of this process's cgroup limit and the
// memory available now; with neither known, no limit.
int64_t default_memory_budget();

}  // namespace tilomat
