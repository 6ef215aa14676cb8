/*
 * Lends a thread's one kept buffer to a read and takes it back afterwards. take moves the buffer
 * out of the innermost ReusedReads, so another take before give_back has to map fresh memory. When
 * both come back, the larger one within the limit is kept.
 */
#include "streams/reused_reads.h"

#include <sys/mman.h>

#include <algorithm>
#include <utility>

#include "foundation/errors.h"
#include "streams/large_pages.h"

namespace tilomat {

namespace {

thread_local ReusedReads* innermost = nullptr;

void unmap(uint8_t* address, size_t bytes) {
    if (address != nullptr) munmap(address, bytes);
}

}  // namespace

ReusedReads::ReusedReads(size_t most_kept) : outer_(innermost), most_kept_(most_kept) {
    innermost = this;
}

// Nested objects must end in reverse order on their own thread, since each restores the one it
// found.
ReusedReads::~ReusedReads() {
    innermost = outer_;
    unmap(kept_, kept_bytes_);
}

ReadMemory ReadMemory::take(size_t size) {
    ReusedReads* const reads = innermost;
    if (reads != nullptr && reads->kept_bytes_ >= size) {
        return {std::exchange(reads->kept_, nullptr), std::exchange(reads->kept_bytes_, 0), true};
    }
    // Room to grow: the files of a batch differ a little in size, and each one outgrowing the
    // buffer would make a new one.
    size_t bytes = mapped_bytes(size);
    if (reads != nullptr) {
        // Rounding up may carry the size past most_kept_; the unenlarged size then stands.
        const size_t grown = mapped_bytes(std::min(bytes + bytes / 4, reads->most_kept_));
        if (grown <= reads->most_kept_) bytes = std::max(bytes, grown);
    }
    return {map_fresh_memory(bytes), bytes, reads != nullptr && bytes <= reads->most_kept_};
}

void ReadMemory::seal() const {
    if (!reused && mprotect(address, bytes, PROT_READ) != 0) throw_system_error();
}

void ReadMemory::give_back() {
    ReusedReads* const reads = innermost;
    if (reused && reads != nullptr && bytes <= reads->most_kept_ && bytes > reads->kept_bytes_) {
        // The swap leaves the smaller buffer kept before, if any, for the unmap below.
        std::swap(address, reads->kept_);
        std::swap(bytes, reads->kept_bytes_);
    }
    unmap(std::exchange(address, nullptr), std::exchange(bytes, 0));
}

}  // namespace tilomat
