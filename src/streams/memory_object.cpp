/*
 * Copies bytes through the virtual size, resize, lock and unlock, settling the range first and
 * holding a lock only while bytes move.
 */
#include "streams/memory_object.h"

#include <cstring>

#include "foundation/errors.h"

namespace tilomat {

bool range_within(int32_t offset, int32_t count, int32_t size) {
    // In 64 bits, 2147483647 + 1 stays above size instead of wrapping negative.
    return offset >= 0 && count >= 0 && int64_t{offset} + count <= size;
}

void MemoryObject::read(void* destination, int32_t offset, int32_t count) {
    if (!range_within(offset, count, size()))
        throw_error(Text::ru("Не удалось прочитать данные"), "MEM");
    // An empty object may have no address at all.
    if (count == 0) return;
    const uint8_t* p = lock();
    std::memcpy(destination, p + offset, static_cast<size_t>(count));
    unlock();
}

void MemoryObject::write(const void* source, int32_t offset, int32_t count) {
    if (offset < 0 || count < 0 || int64_t{offset} + count > INT32_MAX) {
        throw_error(Text::ru("Не удалось записать данные"), "MEM");
    }
    // Must precede lock: a held lock can make resize refuse.
    if (offset + count > size()) resize(offset + count);
    if (count == 0) return;
    uint8_t* p = lock();
    std::memcpy(p + offset, source, static_cast<size_t>(count));
    unlock();
}

void MemoryObject::assign(MemoryObject& source) {
    const int32_t n = source.size();
    if (n > size()) resize(n);
    uint8_t* p = lock();
    // A failed read must still release the lock taken here, or it would block later resizes.
    try {
        source.read(p, 0, n);
    } catch (...) {
        unlock();
        throw;
    }
    unlock();
}

}  // namespace tilomat
