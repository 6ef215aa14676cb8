#pragma once

#include <cstdint>

namespace tilomat {

// The byte container behind every block of data: buffers, mapped files, resources, chunks of a
// container and the frames of images. A holder of an address (lock) keeps the bytes from moving:
// objects whose bytes can move refuse resize while any lock is held.
class MemoryObject {
  public:
    virtual ~MemoryObject() = default;

    virtual bool valid() const = 0;
    virtual int32_t size() const = 0;
    virtual void resize(int32_t size) = 0;
    // Adds one lock; each lock is matched by one unlock.
    virtual uint8_t* lock() = 0;
    // Takes a lock only when none is held; for an owner on its own buffer, no unlock follows.
    virtual uint8_t* pin() = 0;
    virtual void unlock() = 0;
    // Copies out; refuses to read past the end (or a negative range) and copies nothing then.
    virtual void read(void* destination, int32_t offset, int32_t count);
    // Copies in, growing the object first when the range ends past it.
    virtual void write(const void* source, int32_t offset, int32_t count);

    // Copies the whole content of source into this object, growing it when needed; never shrinks.
    void assign(MemoryObject& source);

  protected:
    MemoryObject() = default;
    MemoryObject(const MemoryObject&) = default;
    MemoryObject& operator=(const MemoryObject&) = default;
};

// Whether [offset, offset + count) is a non-negative range ending at or before size.
bool range_within(int32_t offset, int32_t count, int32_t size);

}  // namespace tilomat
