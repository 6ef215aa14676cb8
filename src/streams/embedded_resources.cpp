/*
 * Links each table in front of the earlier ones as it is constructed, and searches from the
 * newest, so on a duplicate type and name the latest table wins.
 */
#include "streams/embedded_resources.h"

namespace tilomat {

EmbeddedResourceTable::EmbeddedResourceTable(std::span<const EmbeddedResource> entries)
    : entries_(entries), next_(first_) {
    first_ = this;
}

const EmbeddedResource* EmbeddedResourceTable::find(std::string_view type, std::string_view name) {
    for (const EmbeddedResourceTable* table = first_; table != nullptr; table = table->next_) {
        for (const EmbeddedResource& entry : table->entries_) {
            if (entry.type == type && entry.name == name) return &entry;
        }
    }
    return nullptr;
}

}  // namespace tilomat
