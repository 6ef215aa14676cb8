#pragma once

#include "streams/memory_object.h"

namespace tilomat {

// Has the allocator keep freed blocks of up to 64 MB for the blocks that follow, rather than
// give them back to the system at once: a batch that decodes, scales and writes one picture
// after another on each thread then reuses the same memory from picture to picture instead of
// taking fresh pages, a page fault for each 4 KB. What a thread keeps is about what one picture
// needs, so the whole stays near (threads × one picture's memory), however long the batch.
void reuse_freed_blocks();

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
