#include "streams/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace tilomat {

namespace {

constexpr uintptr_t kPage = 4096;
constexpr size_t kLargePage = size_t{2} << 20;

}  // namespace

void advise_large_pages(void* p, size_t bytes) {
    if (bytes < 2 * kLargePage) return;
    const auto start = (reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kPage - 1);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace tilomat
