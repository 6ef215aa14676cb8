#include "streams/large_pages.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "foundation/errors.h"

namespace tilomat {

namespace {

constexpr uintptr_t kPage = 4096;
constexpr size_t kLargePage = size_t{2} << 20;
// Buffers from this size on lie in large pages: even half of one fills sooner than the 4 KiB
// pages it replaces fault in.
constexpr size_t kLargeFrom = size_t{1} << 20;
// The largest working buffer a thread keeps for its next one: a path's errors and a slice of
// rows fit.
constexpr size_t kMostKept = size_t{8} << 20;

// The working buffer a thread gave back last, while it is not too large to keep: the next one it
// takes, if no larger, is this one, its pages already in place. Fresh large pages are zeroed by
// the kernel, which costs a tile made again and again (the dialog's) more than it saves.
struct KeptMemory {
    void* memory = nullptr;
    size_t bytes = 0;

    KeptMemory() = default;
    KeptMemory(const KeptMemory&) = delete;
    KeptMemory& operator=(const KeptMemory&) = delete;
    ~KeptMemory() { std::free(memory); }
};

thread_local KeptMemory kept;

}  // namespace

void advise_large_pages(void* p, size_t bytes) {
    if (bytes < 2 * kLargePage) return;
    const auto start = (reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kPage - 1);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

size_t mapped_bytes(size_t bytes) {
    const size_t page = bytes >= kLargeFrom ? kLargePage : kPage;
    if (bytes > SIZE_MAX - page) throw_system_code(ENOMEM);
    return (bytes + page - 1) & ~(page - 1);
}

uint8_t* map_fresh_memory(size_t bytes) {
    bytes = mapped_bytes(bytes);
    const bool large = bytes >= kLargeFrom;
    // A large page's worth more, then what lies before the first aligned address and after the
    // bytes is given back.
    const size_t over = large ? kLargePage : 0;
    if (bytes > SIZE_MAX - over) throw_system_code(ENOMEM);
    void* p =
        mmap(nullptr, bytes + over, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw_system_error();
    if (!large) return static_cast<uint8_t*>(p);
    const auto start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + kLargePage - 1) & ~uintptr_t{kLargePage - 1};
    if (aligned > start) munmap(p, aligned - start);
    if (start + over > aligned) {
        munmap(reinterpret_cast<void*>(aligned + bytes), start + over - aligned);
    }
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<uint8_t*>(aligned);
}

void* take_working_memory(size_t bytes, size_t& taken) {
    void* p = nullptr;
    if (bytes >= kLargeFrom) {
        if (bytes > SIZE_MAX - kLargePage) throw std::bad_alloc();
        taken = mapped_bytes(bytes);
        // The kept buffer serves one of at least half its size.
        if (kept.bytes >= taken && kept.bytes / 2 <= taken) {
            taken = std::exchange(kept.bytes, 0);
            return std::exchange(kept.memory, nullptr);
        }
        p = std::aligned_alloc(kLargePage, taken);
        if (p != nullptr) madvise(p, taken, MADV_HUGEPAGE);
    } else {
        taken = bytes > 0 ? bytes : 1;
        p = std::malloc(taken);
    }
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void give_back_working_memory(void* memory, size_t bytes) {
    if (memory == nullptr) return;
    if (bytes < kLargeFrom || bytes > kMostKept) {
        std::free(memory);
        return;
    }
    std::free(std::exchange(kept.memory, memory));
    kept.bytes = bytes;
}

}  // namespace tilomat
