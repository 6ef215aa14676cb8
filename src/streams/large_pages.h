#pragma once

#include <cstddef>

namespace tilomat {

// Asks the kernel to back the whole pages within bytes at p with large pages, so that filling a
// big buffer costs a few page faults instead of one per 4 KiB. Only advice: it does nothing for
// small buffers, and a kernel may decline it.
void advise_large_pages(void* p, size_t bytes);

// Working room of at least the given bytes, uninitialised. From half a large page (1 MiB) on it
// is mapped afresh in whole large pages, aligned to them and advised to be backed by them: a
// buffer that is filled once then costs a page fault per 2 MiB instead of one per 4 KiB, for at
// most one large page more than asked for. Smaller room comes from the heap. Throws
// std::bad_alloc when it cannot be had.
class LargePageBuffer {
  public:
    // The memory that room for bytes takes.
    static size_t taken(size_t bytes);

    explicit LargePageBuffer(size_t bytes);
    ~LargePageBuffer();
    LargePageBuffer(const LargePageBuffer&) = delete;
    LargePageBuffer& operator=(const LargePageBuffer&) = delete;

    template <typename T>
    T* as() const {
        return static_cast<T*>(data_);
    }

  private:
    void* data_ = nullptr;
    size_t mapped_ = 0;  // 0: from the heap
};

}  // namespace tilomat
