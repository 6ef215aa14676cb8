#pragma once

#include <cstdint>
#include <string_view>

#include "streams/memory_object.h"

namespace tilomat {

// A resource of the executable as a memory object. Its bytes are part of the program's image:
// they stay with the executable, are never released, and never change their size.
class ResourceMemory : public MemoryObject {
  public:
    // A missing resource throws the system code ENOENT, an empty one ENODATA, so a constructed
    // object is always bound to its bytes.
    ResourceMemory(std::string_view name, std::string_view type);

    bool valid() const override { return true; }
    int32_t size() const override { return size_; }
    void resize(int32_t size) override;
    uint8_t* lock() override { return address_; }
    uint8_t* pin() override { return address_; }
    void unlock() override {}

  private:
    int32_t size_;
    uint8_t* address_;
};

}  // namespace tilomat
