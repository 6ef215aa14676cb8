#include "streams/global_memory.h"

#include <malloc.h>

#include <cerrno>
#include <cstdlib>

#include "foundation/errors.h"
#include "streams/large_pages.h"

namespace tilomat {

namespace {

const char* const kTag = "MEM";

// malloc(0) may answer null; a block of at least one byte keeps "no block" unambiguous.
size_t block_bytes(int32_t size) {
    return size > 0 ? static_cast<size_t>(size) : 1;
}

}  // namespace

void reuse_freed_blocks() {
    constexpr int kBlock = 64 << 20;
    // Blocks below the mapping threshold come from the thread's own arena, and freed space stays
    // there until more than the trimming threshold lies unused at its top.
    mallopt(M_MMAP_THRESHOLD, kBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * kBlock);
}

void GlobalMemory::alloc(int32_t size) {
    free();
    if (size < 0) throw_system_code(ENOMEM);
    block_ = static_cast<uint8_t*>(std::malloc(block_bytes(size)));
    if (block_ == nullptr) throw_system_code(ENOMEM);
    advise_large_pages(block_, block_bytes(size));
    lock_count_ = 0;
    size_ = size;
}

void GlobalMemory::free() {
    if (block_ == nullptr) return;
    std::free(block_);
    block_ = nullptr;
}

void GlobalMemory::resize(int32_t size) {
    if (block_ == nullptr) throw_error(Text::ru("Некорректная работа с объектом памяти"), kTag);
    if (lock_count_ > 0) throw_error(Text::ru("Попытка изменить заблокированный объект"), kTag);
    if (size < 0) throw_system_code(ENOMEM);
    // A failed reallocation keeps the old block and its bytes.
    auto* moved = static_cast<uint8_t*>(std::realloc(block_, block_bytes(size)));
    if (moved == nullptr) throw_system_code(ENOMEM);
    block_ = moved;
    size_ = size;
}

uint8_t* GlobalMemory::lock() {
    if (block_ == nullptr) throw_error(Text::ru("Некорректная работа с объектом памяти"), kTag);
    ++lock_count_;
    return block_;
}

uint8_t* GlobalMemory::pin() {
    if (block_ == nullptr) throw_error(Text::ru("Некорректная работа с объектом памяти"), kTag);
    if (lock_count_ == 0) lock_count_ = 1;
    return block_;
}

void GlobalMemory::unlock() {
    if (lock_count_ > 0) --lock_count_;
}

}  // namespace tilomat
