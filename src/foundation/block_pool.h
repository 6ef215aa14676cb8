#pragma once

#include <cstddef>
#include <cstdint>

namespace tilomat {

// Hands out byte ranges from a chain of equal-sized heap blocks and gives memory back only all at
// once. Each block starts with the address of the next one; the rest is served byte-granular.
class BlockPool {
  public:
    static constexpr int32_t link_size = static_cast<int32_t>(sizeof(void*));

    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool() { release(); }

    void init(int32_t block_size);
    void release();
    void rewind();
    std::byte* allocate(int32_t n);

    // n bytes preceded by a link to the previous newest record; newest then names the new record.
    std::byte* allocate_linked(int32_t n, std::byte*& newest);
    // The record collected before one returned by allocate_linked.
    static std::byte* linked_previous(const std::byte* record);

    int32_t block_size() const { return block_size_; }
    int32_t remaining() const { return remaining_; }
    int32_t block_count() const;

  private:
    void move_to_next_block();

    std::byte* cursor_ = nullptr;
    std::byte* first_block_ = nullptr;
    std::byte* current_block_ = nullptr;
    int32_t remaining_ = 0;
    int32_t block_size_ = 0;
};

}  // namespace tilomat
