#include "streams/large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace tilomat {

namespace {

constexpr uintptr_t kPage = 4096;
constexpr size_t kLargePage = size_t{2} << 20;
// Buffers from this size on lie in large pages: even half of one fills sooner than the 4 KiB
// pages it replaces fault in.
constexpr size_t kLargeFrom = size_t{1} << 20;

}  // namespace

void advise_large_pages(void* p, size_t bytes) {
    if (bytes < 2 * kLargePage) return;
    const auto start = (reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kPage - 1);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void* take_working_memory(size_t bytes) {
    void* p = nullptr;
    if (bytes >= kLargeFrom && bytes <= SIZE_MAX - kLargePage) {
        const size_t whole = (bytes + kLargePage - 1) & ~(kLargePage - 1);
        p = std::aligned_alloc(kLargePage, whole);
        if (p != nullptr) madvise(p, whole, MADV_HUGEPAGE);
    } else {
        p = std::malloc(bytes > 0 ? bytes : 1);
    }
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace tilomat
