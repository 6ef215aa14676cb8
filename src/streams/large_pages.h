#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace tilomat {

// Asks the kernel to back the whole pages within bytes at p with large pages, so that filling a
// big buffer costs a few page faults instead of one per 4 KiB. Only advice: it does nothing for
// small buffers, and a kernel may decline it.
void advise_large_pages(void* p, size_t bytes);

// The bytes that fresh memory of at least bytes takes in whole pages: from a megabyte on in whole
// large pages, else in 4 KiB ones.
size_t mapped_bytes(size_t bytes);

// Fresh anonymous memory, read and write, of bytes that mapped_bytes gives (given back with
// munmap over as many): from a megabyte on it starts at a large page's address and is advised as
// above, so that the kernel can back all of it with large pages. Throws the system error when none
// can be had.
uint8_t* map_fresh_memory(size_t bytes);

// Room for a working buffer of at least the given bytes, left as it comes; taken tells how much.
// From a megabyte on it lies in whole large pages, advised as above, where a page fault costs as
// much as filling a few pages (on some virtual machines a fresh 4 KiB page costs ten
// microseconds); a smaller one is plain. Throws std::bad_alloc when there is no room.
void* take_working_memory(size_t bytes, size_t& taken);

// Gives back a working buffer of the bytes taken: the thread keeps the last one up to a few
// megabytes for its next, which a tile made again and again then finds in place.
void give_back_working_memory(void* memory, size_t bytes);

struct GiveBackWorkingMemory {
    size_t bytes = 0;
    void operator()(void* p) const { give_back_working_memory(p, bytes); }
};

template <typename T>
using WorkingBuffer = std::unique_ptr<T[], GiveBackWorkingMemory>;

// A working buffer of count values of T.
template <typename T>
WorkingBuffer<T> working_buffer(size_t count) {
    static_assert(std::is_trivially_default_constructible_v<T> &&
                  std::is_trivially_destructible_v<T>);
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    size_t taken = 0;
    void* p = take_working_memory(count * sizeof(T), taken);
    return WorkingBuffer<T>(static_cast<T*>(p), GiveBackWorkingMemory{taken});
}

}  // namespace tilomat
