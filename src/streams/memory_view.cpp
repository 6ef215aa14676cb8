/*
 * A view's address is worked out once, so its size is fixed.
 */
#include "streams/memory_view.h"

#include "foundation/errors.h"

namespace tilomat {

// The range must already lie within source.
MemoryView::MemoryView(MemoryObject& source, int32_t offset, int32_t size)
    : source_(source), address_(source.lock() + offset), size_(size) {}

void MemoryView::resize(int32_t) {
    throw_error(Text::ru("Попытка изменить заблокированный объект"), "MEM");
}

}  // namespace tilomat
