/*
 * Hands out memory by moving a cursor through equal blocks chained by a link at the start of each.
 * Single pieces are never freed: rewind starts again over the same blocks, so earlier pieces get
 * overwritten, and release frees the whole chain. A block_size_ of 0 marks a pool without init,
 * which allocate and rewind refuse.
 */
#include "foundation/block_pool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/errors.h"

namespace tilomat {

namespace {

const char* const kTag = "HDT";

// Links sit at the start of each block and in front of linked records, with no alignment
// promised, so they are moved as bytes.
std::byte* load_link(const std::byte* at) {
    std::byte* link;
    std::memcpy(&link, at, sizeof link);
    return link;
}

void store_link(std::byte* at, std::byte* link) {
    std::memcpy(at, &link, sizeof link);
}

std::byte* new_block(int32_t size) {
    auto* block = static_cast<std::byte*>(std::malloc(static_cast<size_t>(size)));
    if (block == nullptr) throw_system_code(ENOMEM);
    // The null link ends each walk along the chain.
    store_link(block, nullptr);
    return block;
}

}  // namespace

void BlockPool::init(int32_t block_size) {
    release();
    remaining_ = 0;
    first_block_ = nullptr;
    current_block_ = nullptr;
    block_size_ = block_size;
}

void BlockPool::release() {
    if (block_size_ == 0) return;
    for (std::byte* block = first_block_; block != nullptr;) {
        // Read before the free, which takes the link away with the block.
        std::byte* next = load_link(block);
        std::free(block);
        block = next;
    }
    first_block_ = nullptr;
    current_block_ = nullptr;
    remaining_ = 0;
    block_size_ = 0;
}

void BlockPool::rewind() {
    if (block_size_ == 0) throw_error(Text::ru("Использование без инициализации"), kTag);
    current_block_ = first_block_;
    if (first_block_ != nullptr) {
        cursor_ = first_block_ + link_size;
        remaining_ = block_size_ - link_size;
    } else {
        remaining_ = 0;
    }
}

void BlockPool::move_to_next_block() {
    if (first_block_ == nullptr) {
        first_block_ = new_block(block_size_);
        current_block_ = first_block_;
    } else {
        // After a rewind the following blocks still exist and are used again before a new one is
        // made.
        std::byte* next = load_link(current_block_);
        if (next == nullptr) {
            // If this throws, the chain and the current block are as they were.
            next = new_block(block_size_);
            store_link(current_block_, next);
        }
        current_block_ = next;
    }
    cursor_ = current_block_ + link_size;
    remaining_ = block_size_ - link_size;
}

std::byte* BlockPool::allocate(int32_t n) {
    if (block_size_ == 0) throw_error(Text::ru("Использование без инициализации"), kTag);
    // With 64-byte blocks and 8-byte links, 56 bytes are usable. After 40 are taken, a request for
    // 20 moves on and leaves the other 16 unused; a request for 57 fails even in a fresh block.
    if (remaining_ < n) {
        move_to_next_block();
        if (remaining_ < n) throw_error(Text::ru("ADD: слишком большой блок"), kTag);
    }
    std::byte* result = cursor_;
    remaining_ -= n;
    cursor_ += n;
    return result;
}

std::byte* BlockPool::allocate_linked(int32_t n, std::byte*& newest) {
    // The link to the previous record goes in front of the bytes returned, so the caller sees only
    // its own n. Starting with newest null makes linked_previous of the first record null, which
    // ends the walk back.
    std::byte* p = allocate(n + link_size);
    store_link(p, newest);
    newest = p + link_size;
    return newest;
}

std::byte* BlockPool::linked_previous(const std::byte* record) {
    return load_link(record - link_size);
}

int32_t BlockPool::block_count() const {
    int32_t count = 0;
    for (const std::byte* block = first_block_; block != nullptr; block = load_link(block)) {
        ++count;
    }
    return count;
}

}  // namespace tilomat
