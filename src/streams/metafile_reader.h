#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "streams/memory_object.h"
#include "streams/memory_view.h"

namespace tilomat {

// A cursor over the chunk list of one "MFL." container held in a memory object. The container is
// read in place through one lock of the object, held from attach to detach; chunk data are
// handed out as addresses or views, never copied.
//
// A container is outside input, so attach checks the whole of it before the cursor may move:
// the list lies inside the container, every chunk's header and name lie inside the list, every
// inline chunk ends inside the list, every data range lies inside the container, and no
// reference chunk's data covers the chunk itself. A container that breaks any of these is
// refused, so the cursor never reads outside the object.
class MetafileReader {
  public:
    MetafileReader() = default;
    MetafileReader(const MetafileReader&) = delete;
    MetafileReader& operator=(const MetafileReader&) = delete;
    ~MetafileReader() { detach(); }

    void attach(MemoryObject& object);
    void detach();
    bool attached() const { return object_ != nullptr; }

    // Put the cursor on the first chunk; false for an empty list (the cursor is then unchanged).
    bool first();
    // Move to the following chunk; false, and no current chunk, after the last.
    bool next();
    // Exact, case-sensitive comparison with the current chunk's name.
    bool is_named(std::string_view name) const;
    // first, then next until is_named; only this container's own list is searched.
    bool find(std::string_view name);

    uint8_t* data() const;
    int32_t data_size() const;
    // A view over the current chunk's data; it holds one more lock on the object for its life.
    std::unique_ptr<MemoryView> open_view() const;

  private:
    void require_current() const;

    MemoryObject* object_ = nullptr;
    uint8_t* base_ = nullptr;
    uint32_t list_at_ = 0;
    uint32_t list_end_ = 0;
    bool on_chunk_ = false;
    uint32_t current_ = 0;
};

}  // namespace tilomat
