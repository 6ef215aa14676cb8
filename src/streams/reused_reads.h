#pragma once

#include <cstddef>
#include <cstdint>

namespace tilomat {

// While a ReusedReads lives on a thread, the files that thread copies into memory to read (a
// FileMemory opened only for reading, when locked) are copied into one buffer kept from file to
// file instead of fresh memory each time: a batch of many small photos then maps, faults in and
// unmaps no memory per photo. The buffer grows as files need; one over most_kept bytes is given
// back when its file is done with, so that one huge photo among small ones does not keep its
// memory. Without one, every copy has memory of its own, given back with it. Only the innermost
// of nested ones is used.
class ReusedReads {
  public:
    explicit ReusedReads(size_t most_kept);
    ReusedReads(const ReusedReads&) = delete;
    ReusedReads& operator=(const ReusedReads&) = delete;
    ~ReusedReads();

    // The size of the buffer kept now, 0 when none is.
    size_t kept() const { return kept_bytes_; }

  private:
    friend struct ReadMemory;

    ReusedReads* const outer_;
    const size_t most_kept_;
    uint8_t* kept_ = nullptr;
    size_t kept_bytes_ = 0;
};

// Memory, page-aligned and writable, that a file's bytes are copied into; at least the size
// asked for (bytes says how much).
struct ReadMemory {
    uint8_t* address = nullptr;
    size_t bytes = 0;
    bool reused = false;  // taken from or for a ReusedReads's buffer: it may be kept

    // The thread's kept buffer when it is large enough, else fresh memory; throws the system
    // error when none can be had.
    static ReadMemory take(size_t size);
    // Makes the memory read-only like the file it holds, unless it may be kept: changing the
    // protection of a reused buffer for every file makes every core the process ran on drop its
    // cached address translations, which costs half of what the reuse saves.
    void seal() const;
    // Keeps the memory as the thread's buffer, or gives it back to the system.
    void give_back();
};

}  // namespace tilomat
