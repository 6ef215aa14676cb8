#pragma once

#include "streams/memory_object.h"

namespace tilomat {

// A stretch of another container's bytes. The view holds one lock on its source for its whole
// life; the source must outlive it.
class MemoryView : public MemoryObject {
  public:
    MemoryView(MemoryObject& source, int32_t offset, int32_t size);
    MemoryView(const MemoryView&) = delete;
    MemoryView& operator=(const MemoryView&) = delete;
    ~MemoryView() override { source_.unlock(); }

    bool valid() const override { return true; }
    int32_t size() const override { return size_; }
    void resize(int32_t size) override;
    uint8_t* lock() override { return address_; }
    uint8_t* pin() override { return address_; }
    void unlock() override {}

  private:
    MemoryObject& source_;
    uint8_t* address_;
    int32_t size_;
};

}  // namespace tilomat
