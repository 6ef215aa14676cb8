#include "streams/large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace tilomat {

namespace {

constexpr uintptr_t kPage = 4096;
constexpr size_t kLargePage = size_t{2} << 20;

uintptr_t round_up(uintptr_t n, uintptr_t to) {
    return (n + to - 1) & ~(to - 1);
}

}  // namespace

void advise_large_pages(void* p, size_t bytes) {
    if (bytes < 2 * kLargePage) return;
    const auto start = round_up(reinterpret_cast<uintptr_t>(p), kPage);
    const auto end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kPage - 1);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

size_t LargePageBuffer::taken(size_t bytes) {
    return bytes < kLargePage / 2 ? bytes : round_up(bytes, kLargePage);
}

LargePageBuffer::LargePageBuffer(size_t bytes) {
    if (bytes < kLargePage / 2) {
        data_ = std::malloc(bytes > 0 ? bytes : 1);
        if (data_ == nullptr) throw std::bad_alloc();
        return;
    }
    if (bytes > SIZE_MAX - 2 * kLargePage) throw std::bad_alloc();
    // A large page more than needed, so that whole ones can be cut out of it where they begin.
    const size_t mapped = round_up(bytes, kLargePage);
    const size_t reserved = mapped + kLargePage;
    void* p = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const auto base = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = round_up(base, kLargePage);
    if (start > base) munmap(p, start - base);
    if (base + reserved > start + mapped)
        munmap(reinterpret_cast<void*>(start + mapped), base + reserved - start - mapped);
    data_ = reinterpret_cast<void*>(start);
    mapped_ = mapped;
    madvise(data_, mapped_, MADV_HUGEPAGE);
}

LargePageBuffer::~LargePageBuffer() {
    if (mapped_ > 0) {
        munmap(data_, mapped_);
    } else {
        std::free(data_);
    }
}

}  // namespace tilomat
