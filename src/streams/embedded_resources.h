#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tilomat {

// A file the build embedded into the executable, named by its folder (the type) and its own
// name. The bytes live as long as the program; they are the program's own copy, in writable
// memory like the bytes of every other memory object.
struct EmbeddedResource {
    const char* type;
    const char* name;
    uint8_t* data;  // null for an empty file
    int32_t size;
};

// One table of embedded resources. The sources the build generates each hold one static table,
// which adds itself to the tables that find searches; tables are never removed.
class EmbeddedResourceTable {
  public:
    explicit EmbeddedResourceTable(std::span<const EmbeddedResource> entries);
    EmbeddedResourceTable(const EmbeddedResourceTable&) = delete;
    EmbeddedResourceTable& operator=(const EmbeddedResourceTable&) = delete;

    // The resource of that type and name (exact comparison), or null.
    static const EmbeddedResource* find(std::string_view type, std::string_view name);

  private:
    std::span<const EmbeddedResource> entries_;
    const EmbeddedResourceTable* next_;
    // Constant-initialised, so tables may add themselves during any static initialisation.
    static inline const EmbeddedResourceTable* first_ = nullptr;
};

}  // namespace tilomat
