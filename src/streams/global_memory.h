#pragma once

#include "streams/memory_object.h"

namespace tilomat {

// A heap block owned by the object. Its bytes may move on resize, which is refused while locked.
class GlobalMemory : public MemoryObject {
  public:
    GlobalMemory() = default;
    GlobalMemory(const GlobalMemory&) = delete;
    GlobalMemory& operator=(const GlobalMemory&) = delete;
    ~GlobalMemory() override { free(); }

    // Frees any old block, whatever its lock count, and takes a new one of size bytes.
    void alloc(int32_t size);
    void free();

    bool valid() const override { return block_ != nullptr; }
    int32_t size() const override { return size_; }
    void resize(int32_t size) override;
    uint8_t* lock() override;
    uint8_t* pin() override;
    void unlock() override;

    int32_t lock_count() const { return lock_count_; }

  private:
    int32_t lock_count_ = 0;
    int32_t size_ = 0;
    uint8_t* block_ = nullptr;
};

}  // namespace tilomat
