/*
 * Shares a fixed number of bytes among threads, and works out such a number from a size text or
 * from the system's limits. A take waits until its bytes fit and counts them as held; the same
 * amount must come back through give_back, which wakes the waiters. The default is the smaller of
 * the cgroup limit and the available memory, and a source that cannot be read sets no bound.
 */
#include "cli/memory_budget.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <limits>
#include <sstream>

namespace tilomat {

MemoryBudget::Take MemoryBudget::take(int64_t bytes, const std::function<bool()>& give_up) {
    // More than the whole budget would never fit, so waiting for it would not end.
    if (bytes > total_) return Take::TooLarge;
    std::unique_lock lock(mutex_);
    // Subtracting from the total keeps the test from overflowing, as held_ + bytes could when the
    // budget is the int64_t maximum.
    const auto fits = [&] { return held_ <= total_ - bytes; };
    while (!fits()) {
        if (!give_up) {
            given_back_.wait(lock, fits);
        } else if (!given_back_.wait_for(lock, std::chrono::milliseconds(50), fits) && give_up()) {
            return Take::GivenUp;
        }
    }
    held_ += bytes;
    most_held_ = std::max(most_held_, held_);
    return Take::Held;
}

void MemoryBudget::give_back(int64_t bytes) {
    {
        std::lock_guard lock(mutex_);
        held_ -= bytes;
    }
    // Waiters want different amounts: waking just one could pick a take that still does not fit
    // while a smaller one sleeps on.
    given_back_.notify_all();
}

int64_t MemoryBudget::most_held() const {
    std::lock_guard lock(mutex_);
    return most_held_;
}

namespace {

std::optional<int64_t> whole_bytes(std::string_view digits) {
    int64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [at, failed] = std::from_chars(digits.data(), end, value);
    // from_chars stops at the first non-digit, so "12x" fails on at != end; "max" fails outright
    // and so reads as no limit.
    if (failed != std::errc() || at != end || digits.empty() || digits[0] == '-') return {};
    return value;
}

std::string file_text(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A limit file's one line: a number, or "max" for none.
std::optional<int64_t> limit_in(const std::string& path) {
    std::string text = file_text(path);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return whole_bytes(text);
}

// The smallest limit of the cgroup at path and of the cgroups above it: a parent's limit binds
// its children too.
std::optional<int64_t> smallest_limit(const std::string& folder, std::string path,
                                      const char* file) {
    std::optional<int64_t> smallest;
    for (;;) {
        if (const auto limit = limit_in(folder + path + "/" + file)) {
            smallest = std::min(smallest.value_or(*limit), *limit);
        }
        // Climbs one folder a turn: "/a/b", "/a", "/", then stops.
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || path.size() <= 1) return smallest;
        path.resize(slash == 0 ? 1 : slash);
    }
}

}  // namespace

std::optional<int64_t> parse_memory_size(std::string_view text) {
    int shift = 0;
    if (!text.empty()) {
        switch (text.back()) {
            case 'K':
            case 'k':
                shift = 10;
                break;
            case 'M':
            case 'm':
                shift = 20;
                break;
            case 'G':
            case 'g':
                shift = 30;
                break;
        }
    }
    if (shift != 0) text.remove_suffix(1);
    const auto number = whole_bytes(text);
    // Compared before shifting, so the shift cannot overflow: with G the largest number taken is
    // 8589934591. "2K" gives 2 << 10 = 2048.
    if (!number || *number == 0 || *number > (std::numeric_limits<int64_t>::max() >> shift)) {
        return std::nullopt;
    }
    return *number << shift;
}

std::optional<int64_t> cgroup_memory_limit(const std::string& proc_cgroup,
                                           const std::string& root) {
    std::istringstream lines(proc_cgroup);
    std::optional<int64_t> v1;
    // "ID:CONTROLLERS:PATH": v2's one line has ID 0 and no controllers; v1 names "memory".
    for (std::string line; std::getline(lines, line);) {
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (line.starts_with("0::")) {
            // A v2 limit is returned at once; without one, the v1 lines still count.
            if (const auto limit = smallest_limit(root, path, "memory.max")) return limit;
            continue;
        }
        // Controllers can share a line, as in "cpu,memory", so whole names are compared.
        std::istringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');) {
            if (name == "memory")
                v1 = smallest_limit(root + "/memory", path, "memory.limit_in_bytes");
        }
    }
    return v1;
}

std::optional<int64_t> available_memory(const std::string& meminfo) {
    std::istringstream lines(meminfo);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("MemAvailable:")) continue;
        std::istringstream fields(line.substr(13));
        int64_t kilobytes = -1;
        fields >> kilobytes;
        // The field is in kilobytes; a value whose shift by 10 would overflow counts as unknown.
        if (!fields || kilobytes < 0 || kilobytes > (std::numeric_limits<int64_t>::max() >> 10))
            return {};
        return kilobytes << 10;
    }
    return std::nullopt;
}

int64_t default_memory_budget() {
    // Stays at the maximum, in effect unlimited, when neither source gives a number.
    int64_t budget = std::numeric_limits<int64_t>::max();
    for (const auto limit : {cgroup_memory_limit(file_text("/proc/self/cgroup")),
                             available_memory(file_text("/proc/meminfo"))}) {
        if (limit) budget = std::min(budget, *limit);
    }
    return budget;
}

}  // namespace tilomat
