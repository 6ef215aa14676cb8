/*
 * Binds an object to the bytes of a resource in the embedded table, by address and size, without
 * copying them.
 */
#include "streams/resource_memory.h"

#include <cerrno>

#include "foundation/errors.h"
#include "streams/embedded_resources.h"

namespace tilomat {

ResourceMemory::ResourceMemory(std::string_view name, std::string_view type) {
    // The table takes the type first, the reverse of this constructor's order.
    const EmbeddedResource* found = EmbeddedResourceTable::find(type, name);
    if (found == nullptr) throw_system_code(ENOENT);
    if (found->size == 0) throw_system_code(ENODATA);
    size_ = found->size;
    address_ = found->data;
}

void ResourceMemory::resize(int32_t) {
    throw_error(Text::ru("Попытка изменить заблокированный объект"), "MEM");
}

}  // namespace tilomat
